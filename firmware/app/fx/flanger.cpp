// The flanger.
#include "flanger.h"

#include "bytes.h"
#include "fixed.h"
#include "fx_line.h"
#include "mod_lfo.h"
#include "mod_line.h"
#include "synth/patch_read.h"

namespace {

// Delays each channel by a slowly swept time and mixes the result with the input. Set-up derives
// the LFO, sweep and feedback targets; each frame then advances the shared phase, steps both
// channels and moves the shared write position. The input is softened and low-passed before it
// joins the feedback in the line. A fresh set-up has to come first, as it clears the lines and
// places the glides.
constexpr int32_t kMask = FLANGER_LINE_SAMPLES - 1;
constexpr int32_t kBaseQ16 = 289125;           // 0.1 ms in samples
// The triangle tops out at 0.5, so the sweep adds at most 154.4 samples; with the base of 4.4 that
// is 158.8, well inside the 256-sample line.
constexpr int32_t kSweepPerDepthQ16 = 20238762; // 308.819 samples, along a triangle of 0..0.5
// Below 1, so the repeats die away even with the knob at its top.
constexpr int32_t kFeedbackQ24 = 16609444;     // 0.99
constexpr int32_t kSweepGlideQ24 = 19014;      // 0.0011333
constexpr int32_t kDelayGlideQ24 = 55716;      // 0.0033209
// The input's low-pass: 8 kHz.
constexpr int32_t kLowPassF = 603421538;
constexpr int32_t kLowPassQ = 939864794;
constexpr int32_t kInputLimit = 3 * (ONE_Q24 / 2);
constexpr int32_t kTwoThirdsQ24 = 11184811;

// Clamped to +-1.5 and softened: u = 2x / 3, 1.5 u - 0.5 u^3.
int32_t soften(int32_t x) {
    const int64_t u = (int64_t(clamp_i32(x, -kInputLimit, kInputLimit)) * kTwoThirdsQ24) >> 24;
    const int64_t cube = (((u * u) >> 24) * u) >> 24;
    // The slope is 1 for small x and 0 at the clamp, where the output is 1.0, so clipping sets in
    // without a corner. For x = 0.75, u is 0.5 and the result 0.6875.
    return int32_t(u + (u >> 1) - (cube >> 1));
}

int32_t delay_target_q16(const FlangerState& s, int32_t sweep_q24) {
    return kBaseQ16 + int32_t((int64_t(s.sweep_q16) * sweep_q24) >> 24);
}

uint32_t channel_phase(const FlangerState& s, int32_t c) { return c == 0 ? s.phase : s.phase + s.width; }

void jump_glides(FlangerState& s) {
    for (int32_t c = 0; c < 2; ++c) {
        s.ch[c].sweep_q24 = int32_t(mod_lfo_triangle(channel_phase(s, c)) >> 8);
        s.ch[c].delay_q16 = delay_target_q16(s, s.ch[c].sweep_q24);
    }
}

// One sample of channel c: the wet sample read from the line, which then takes the new input.
int32_t channel_step(FlangerState& s, int32_t c, int32_t x, int32_t fb, bool quiet) {
    FlangerChannel& ch = s.ch[c];
    const int32_t tri = int32_t(mod_lfo_triangle(channel_phase(s, c)) >> 8);
    // Two smoothers in a row: this one rounds the triangle's corners over about 882 frames (20
    // ms), the next softens depth changes over about 301.
    ch.sweep_q24 += int32_t((int64_t(tri - ch.sweep_q24) * kSweepGlideQ24) >> 24);
    ch.delay_q16 += int32_t((int64_t(delay_target_q16(s, ch.sweep_q24) - ch.delay_q16) * kDelayGlideQ24) >> 24);
    mod_svf_run<24>(ch.low_pass, kLowPassF, kLowPassQ, soften(x));
    // Read before this frame's write, so the newest stored sample is the one at pos - 1.
    const int32_t read = mod_line_cubic(ch.line, kMask, mod_line_position((s.pos - 1) & kMask, ch.delay_q16, FLANGER_LINE_SAMPLES));
    const int64_t fed = ch.low_pass.lp + ((int64_t(fb) * read) >> 24);
    ch.line[s.pos] = mod_line_store(int32_t(clamp_i64(fed, -ONE_Q24, ONE_Q24)), quiet);
    return read;
}

}  // namespace

void flanger_setup(FlangerState& s, const uint8_t* image, uint64_t tempo_rate_q33, bool fresh) {
    const uint32_t depth = patch_u16(image, FLANGER_DEPTH);
    s.increment = mod_lfo_increment(patch_u16(image, FLANGER_RATE), patch_u8(image, FLANGER_SYNC) != 0, tempo_rate_q33);
    // With the LFO stopped, DEPTH also sets the phase by hand: 32768 is half a cycle.
    if (s.increment == 0) s.phase = depth << 16;
    s.width = patch_u16(image, FLANGER_WIDTH) << 16;
    s.sweep_q16 = int32_t((int64_t(depth) * kSweepPerDepthQ16) >> 16);
    s.feedback_target_q24 = int32_t((int64_t(expand_24(patch_u16(image, FLANGER_FEEDBACK))) * kFeedbackQ24) >> 24);
    fx_stereo_mix_gains(s.mix, patch_u16(image, FLANGER_MIX), 32768, ONE_Q30, fresh);
    if (!fresh) return;
    for (FlangerChannel& c : s.ch) {
        fill_bytes(reinterpret_cast<uint8_t*>(c.line), 0, int32_t(sizeof c.line));
        c.low_pass = ModSvf{0, 0, 0};
    }
    s.pos = 0;
    s.feedback_q24 = s.feedback_target_q24;
    // Needs the phase, width and sweep set above.
    jump_glides(s);
}

void flanger_process(FlangerState& s, int32_t* left, int32_t* right, int32_t frames) {
    if (frames <= 0) return;
    const int32_t fb_step = (s.feedback_target_q24 - s.feedback_q24) / frames;
    // Taken before the loop, which overwrites the input in place.
    const bool quiet = fx_quiet_block(left, right, frames);
    for (int32_t i = 0; i < frames; ++i) {
        s.phase += s.increment;
        s.feedback_q24 += fb_step;
        const int32_t wet_l = channel_step(s, 0, left[i], s.feedback_q24, quiet);
        const int32_t wet_r = channel_step(s, 1, right[i], s.feedback_q24, quiet);
        // Moves only after both channels have written at the old position.
        s.pos = (s.pos + 1) & kMask;
        left[i] = fx_stereo_mix_sample(s.mix, 0, left[i], wet_l);
        right[i] = fx_stereo_mix_sample(s.mix, 1, right[i], wet_r);
    }
    s.feedback_q24 = s.feedback_target_q24;
}
