// HYPER/DIM: the unison of swept delay voices, then the dimension.
#include "hyper.h"

#include "bytes.h"
#include "fixed.h"
#include "fx_line.h"
#include "mod_line.h"
#include "synth/patch_read.h"

namespace {

// Wrapping by mask works only while the line length is a power of two.
constexpr int32_t kMask = HYPER_LINE_SAMPLES - 1;
constexpr uint32_t kPhaseSpread = 2654435761u;  // voice j starts at j times this
constexpr int32_t kOneHz = 97354;               // increment of one cycle per second
// Each voice's rate at full RATE, Q15: left voices, then right.
constexpr int32_t kRatios[2][HYPER_VOICE_SLOTS] = {
    {32128, 34805, 29163, 42495, 23170, 50535, 19484, 60097},
    {33420, 30707, 36289, 25355, 46341, 21247, 55109, 17867},
};
constexpr int32_t kDepthPerUnitQ16 = 115651765;  // 40 ms in samples
// Keeps the sweep open at DETUNE 0: 0.01 of 1,764.7 samples is a depth of 17.6, so the voices
// still move over 0 to 8.8 samples.
constexpr int32_t kDepthFloorQ24 = 167772;       // DETUNE + 0.01
// The mix's own law: dry = (0.99785 - 0.55366 w) / 4, wet = w / 4 (Q30, applied >> 28).
constexpr int32_t kDryQ30 = 1071433279;
constexpr int32_t kDryFallQ30 = 594487898;
// The input's high-pass: 240 Hz.
constexpr int32_t kHighPassF = 18349638;
constexpr int32_t kHighPassQ = 1468389618;

// With no voices w is zero whatever MIX says, so the dry gain stays at 0.99785 and the wet gain
// goes to zero. The shifts by 2 match fx_mix_apply, which shifts by 28 and not 30.
void set_mix(HyperState& h, uint32_t mix, bool fresh) {
    const int64_t w = h.voices == 0 ? 0 : fx_mix_share_q30(mix);
    for (FxMix& m : h.mix.channel) {
        m.dry_target = int32_t((kDryQ30 - ((w * kDryFallQ30) >> 30)) >> 2);
        m.wet_target = int32_t(w >> 2);
        if (fresh) fx_mix_jump(m);
    }
}

void clear(HyperState& h) {
    for (HyperChannel& c : h.ch) {
        fill_bytes(reinterpret_cast<uint8_t*>(c.line), 0, int32_t(sizeof c.line));
        c.high_pass = ModSvf{0, 0, 0};
    }
    h.pos = 0;
    // The count runs on through both channels, so no left voice starts in step with a right one.
    for (int32_t j = 0; j < 2 * HYPER_VOICE_SLOTS; ++j)
        h.ch[j / HYPER_VOICE_SLOTS].phase[j % HYPER_VOICE_SLOTS] = uint32_t(j + 1) * kPhaseSpread;
}

// The sum of the channel's voices at sweep depth `depth_q16`, each 0 .. depth / 2 behind the
// newest sample; the phases advance first.
int32_t voices_sum(HyperChannel& c, int32_t voices, int32_t newest, int32_t depth_q16) {
    int64_t sum = 0;
    for (int32_t v = 0; v < voices; ++v) {
        c.phase[v] += c.increment[v];
        const uint32_t p = c.phase[v];
        // A triangle falling from 2^31 at phase 0 to zero at half a cycle and rising again. At a
        // quarter cycle it is 2^30, and the shift by 32 below makes the delay a quarter of the
        // depth.
        const uint32_t tri = p >= 0x80000000u ? p - 0x80000000u : 0x80000000u - p;
        const int32_t delay = int32_t((int64_t(depth_q16) * tri) >> 32);
        sum += mod_line_linear(c.line, HYPER_LINE_SAMPLES, mod_line_position(newest, delay, HYPER_LINE_SAMPLES));
    }
    return int32_t(clamp_i64(sum, INT32_MIN, INT32_MAX));
}

}  // namespace

void hyper_setup(HyperState& h, const uint8_t* image, bool fresh) {
    if (fresh) clear(h);
    const uint32_t voices = patch_u8(image, HYPER_UNISON);
    h.voices = int32_t(voices > uint32_t(HYPER_MAX_VOICES) ? HYPER_MAX_VOICES : voices);
    const uint64_t u = expand_q30(patch_u16(image, HYPER_RATE));
    // Squaring gives fine control at the slow end: half of the expanded value runs each voice at a
    // quarter of its full rate.
    const uint64_t r = (u * u) >> 30;
    for (int32_t c = 0; c < 2; ++c)
        for (int32_t v = 0; v < HYPER_VOICE_SLOTS; ++v)
            h.ch[c].increment[v] = uint32_t((((r * uint32_t(kRatios[c][v])) >> 15) * kOneHz) >> 30);
    const int64_t detune = int64_t(expand_24(patch_u16(image, HYPER_DETUNE))) + kDepthFloorQ24;
    h.depth_target_q16 = int32_t((detune * kDepthPerUnitQ16) >> 24);
    // Without a fresh start the depth is left alone here, and hyper_process ramps it to the target
    // over the next block.
    if (fresh) h.depth_q16 = h.depth_target_q16;
    set_mix(h, patch_u16(image, HYPER_MIX), fresh);
    dimension_setup(h.dimension, image, fresh);
}

void hyper_process(HyperState& h, int32_t* left, int32_t* right, int32_t frames) {
    // The ramp below divides by frames, so an empty block must leave first.
    if (frames <= 0) return;
    int32_t* io[2] = {left, right};
    const int32_t step = (h.depth_target_q16 - h.depth_q16) / frames;
    for (int32_t i = 0; i < frames; ++i) {
        h.depth_q16 += step;
        const int32_t depth = h.depth_q16;
        // The voices read before this frame's sample is written, so the newest sample is the
        // previous frame's, one behind the write position.
        const int32_t newest = (h.pos - 1) & kMask;
        for (int32_t c = 0; c < 2; ++c) {
            HyperChannel& ch = h.ch[c];
            const int32_t x = io[c][i];
            mod_svf_run<24>(ch.high_pass, kHighPassF, kHighPassQ, x);
            const int32_t wet = h.voices == 0 ? 0 : voices_sum(ch, h.voices, newest, depth);
            // Only the line takes the high-passed signal; the dry path above uses x unfiltered.
            ch.line[h.pos] = fx_line_store(ch.high_pass.hp, false);
            io[c][i] = fx_stereo_mix_sample(h.mix, c, x, wet);
        }
        // Both channels share the position, so it moves once per frame, after both have written.
        h.pos = (h.pos + 1) & kMask;
    }
    // The division truncates, so the ramp can stop short: a change of 100 over 128 frames gives
    // step 0, and the whole of it lands here.
    h.depth_q16 = h.depth_target_q16;
    dimension_process(h.dimension, left, right, frames);
}
