// The phaser.
#include "phaser.h"

#include "bytes.h"
#include "fixed.h"
#include "fx_line.h"
#include "fx_trig.h"
#include "mod_lfo.h"
#include "synth/patch_read.h"

namespace {

// Each stage's frequency over the base, Q16.
constexpr int32_t kRatios[PHASER_MAX_STAGES] = {163840, 98304, 49152, 40960, 90112, 81920, 54624, 87382, 72090,
                                                52429,  89031, 61506, 108134, 62259, 68813, 42041, 91750, 36045};
// log2(20 Hz / rate) and log2(800), Q24: fc = 20 800^k Hz, at most 10 kHz.
constexpr int32_t kLowestLog2Q24 = -186346889;
constexpr int32_t kOctavesQ24 = 161797058;
constexpr int32_t kHighestLog2Q24 = -35925990;
constexpr int64_t kSixteenPiQ24 = 843314857;
constexpr int64_t kTwoPiQ24 = 105414357;
constexpr int32_t kFeedbackQ24 = 16609444;  // 0.99
constexpr int32_t kSignalLimit = 1 << 28;   // 16.0: the feedback loop is held within this
// A channel whose wet output stays below this (-108 dB) through a quiet block has died away; its
// memories are cleared, ending the faint cycle that rounding keeps alive in the moving loop.
constexpr int32_t kSilentWet = 64;

// 2 sin(pi f / rate) for f = fc ratio, Q24: a series for small angles, else the sine table.
int32_t base_coefficient(uint32_t half_phase_of_fc, int32_t ratio_q16) {
    const uint64_t p64 = (uint64_t(half_phase_of_fc) * uint32_t(ratio_q16)) >> 16;
    const uint32_t p = p64 > 0xffffffffu ? 0xffffffffu : uint32_t(p64);
    if (p >= (1u << 28)) return 2 * fx_sin_q24(p);
    const int64_t x = (int64_t(p) * kTwoPiQ24) >> 32;
    return int32_t(2 * (x - ((((x * x) >> 24) * x) >> 24) / 6));
}

// (1 - w) / (1 + w), Q24, for w >= 0 in Q24.
int32_t all_pass_coefficient(int64_t w) {
    if (w > 0x7f000000) w = 0x7f000000;
    const int64_t num = ONE_Q24 - w;
    const uint32_t q = div_q30(uint32_t(num < 0 ? -num : num), uint32_t(ONE_Q24 + w)) >> 6;
    return num < 0 ? -int32_t(q) : int32_t(q);
}

void set_targets(PhaserState& s, const uint8_t* image) {
    int32_t log2_fc = kLowestLog2Q24 + int32_t((int64_t(expand_24(patch_u16(image, PHASER_FREQ))) * kOctavesQ24) >> 24);
    if (log2_fc > kHighestLog2Q24) log2_fc = kHighestLog2Q24;
    const uint32_t half_phase = exp2_q24(log2_fc, 31);  // the phase of pi fc / rate radians
    for (int32_t j = 0; j < PHASER_MAX_STAGES; ++j) s.base_target[j] = base_coefficient(half_phase, kRatios[j]);
    const int64_t d = expand_24(patch_u16(image, PHASER_DEPTH));
    s.sweep_target_q24 = int32_t((((((d * d) >> 24) * d) >> 24) * kSixteenPiQ24) >> 24);
    s.feedback_target_q24 = int32_t((int64_t(expand_24(patch_u16(image, PHASER_FEEDBACK))) * kFeedbackQ24) >> 24);
}

// The coefficients channel c aims at now; with `jump` it takes them at once.
void update_channel(PhaserState& s, int32_t c, bool jump) {
    PhaserChannel& ch = s.ch[c];
    const uint32_t phase = c == 0 ? s.phase : s.phase + s.width;
    const int64_t t = mod_lfo_triangle(phase) >> 8;
    const int64_t lift = ONE_Q24 + ((int64_t(s.sweep_q24) * t) >> 24);
    for (int32_t j = 0; j < s.stages; ++j) {
        const int32_t a = all_pass_coefficient((int64_t(s.base[j]) * lift) >> 24);
        ch.a_step[j] = jump ? 0 : (a - ch.a[j]) >> 3;
        if (jump) ch.a[j] = a;
    }
}

// a x / 2^24, rounded down, or toward zero while the input is quiet: rounding down feeds a
// steady bias into the resonant loop, which would hold it above zero after the input stops.
template <bool Quiet>
int64_t scale(int64_t a, int64_t x) {
    const int64_t p = a * x;
    return Quiet && p < 0 ? -((-p) >> 24) : p >> 24;
}

// One all-pass section: the memories m0, m1 and coefficient a take x to the output.
// The input is held within 16.0 and every section is stable, so the 64-bit memories never come
// near their limits.
template <bool Quiet>
int64_t section_pair(int64_t& m0, int64_t& m1, int64_t a, int64_t x) {
    const int64_t u = m0 - scale<Quiet>(a, x);
    m0 = x + scale<Quiet>(a, u);
    const int64_t y = m1 - scale<Quiet>(a, u);
    m1 = u + scale<Quiet>(a, y);
    return y;
}

// Both channels through the stages side by side (two independent chains keep the core busy);
// the outputs, held within the loop's limit, become each channel's `last`.
template <bool Quiet>
void run_stages(PhaserState& s, int64_t left, int64_t right) {
    PhaserChannel& l = s.ch[0];
    PhaserChannel& r = s.ch[1];
    for (int32_t j = 0; j < s.stages; ++j) {
        left = section_pair<Quiet>(l.m0[j], l.m1[j], l.a[j] += l.a_step[j], left);
        right = section_pair<Quiet>(r.m0[j], r.m1[j], r.a[j] += r.a_step[j], right);
    }
    l.last = int32_t(clamp_i64(left, -kSignalLimit, kSignalLimit));
    r.last = int32_t(clamp_i64(right, -kSignalLimit, kSignalLimit));
}

// Returns, per channel, the largest wet sample of the block.
template <bool Quiet>
void run_block(PhaserState& s, int32_t* left, int32_t* right, int32_t frames, int32_t wet_peak[2]) {
    // The base coefficients and the sweep reach their targets at this block's last update.
    int32_t updates = s.countdown < frames ? (frames - s.countdown + PHASER_UPDATE - 1) / PHASER_UPDATE : 0;
    const int32_t fb_step = (s.feedback_target_q24 - s.feedback_q24) / frames;
    int32_t* io[2] = {left, right};
    for (int32_t i = 0; i < frames; ++i) {
        if (s.countdown == 0) {
            for (int32_t j = 0; j < s.stages; ++j) s.base[j] += (s.base_target[j] - s.base[j]) / updates;
            s.sweep_q24 += (s.sweep_target_q24 - s.sweep_q24) / updates;
            --updates;
            for (int32_t c = 0; c < 2; ++c) update_channel(s, c, false);
            s.countdown = PHASER_UPDATE;
        }
        --s.countdown;
        s.phase += s.increment;
        s.feedback_q24 += fb_step;
        int64_t in[2];
        for (int32_t c = 0; c < 2; ++c)
            in[c] = clamp_i64(io[c][i] + scale<Quiet>(s.feedback_q24, s.ch[c].last), -kSignalLimit, kSignalLimit);
        run_stages<Quiet>(s, in[0], in[1]);
        for (int32_t c = 0; c < 2; ++c) {
            const int32_t y = s.ch[c].last;
            const int32_t size = y < 0 ? -y : y;
            if (size > wet_peak[c]) wet_peak[c] = size;
            io[c][i] = fx_stereo_mix_sample(s.mix, c, io[c][i], y);
        }
    }
    s.feedback_q24 = s.feedback_target_q24;
}

}  // namespace

void phaser_setup(PhaserState& s, const uint8_t* image, uint64_t tempo_rate_q33, bool fresh) {
    const uint32_t poles = patch_u8(image, PHASER_POLES);
    const int32_t stages = poles < 1 ? 1 : poles > uint32_t(PHASER_MAX_STAGES) ? PHASER_MAX_STAGES : int32_t(poles);
    const bool jump = fresh || stages != s.stages;
    // Stages that join start from rest.
    for (PhaserChannel& ch : s.ch)
        for (int32_t j = s.stages; j < stages; ++j) ch.m0[j] = ch.m1[j] = 0;
    s.stages = stages;
    s.increment = mod_lfo_increment(patch_u16(image, PHASER_RATE), patch_u8(image, PHASER_SYNC) != 0, tempo_rate_q33);
    s.width = patch_u16(image, PHASER_WIDTH) << 16;
    set_targets(s, image);
    fx_stereo_mix_gains(s.mix, patch_u16(image, PHASER_MIX), 32768, ONE_Q30, fresh);
    if (fresh) {
        fill_bytes(reinterpret_cast<uint8_t*>(s.ch), 0, int32_t(sizeof s.ch));
        s.feedback_q24 = s.feedback_target_q24;
        s.countdown = 0;
    }
    if (!jump) return;
    for (int32_t j = 0; j < PHASER_MAX_STAGES; ++j) s.base[j] = s.base_target[j];
    s.sweep_q24 = s.sweep_target_q24;
    for (int32_t c = 0; c < 2; ++c) update_channel(s, c, true);
}

void phaser_process(PhaserState& s, int32_t* left, int32_t* right, int32_t frames) {
    if (frames <= 0) return;
    int32_t wet_peak[2] = {0, 0};
    if (!fx_quiet_block(left, right, frames)) {
        run_block<false>(s, left, right, frames, wet_peak);
        return;
    }
    run_block<true>(s, left, right, frames, wet_peak);
    for (int32_t c = 0; c < 2; ++c)
        if (wet_peak[c] < kSilentWet) {
            PhaserChannel& ch = s.ch[c];
            for (int32_t j = 0; j < PHASER_MAX_STAGES; ++j) ch.m0[j] = ch.m1[j] = 0;
            ch.last = 0;
        }
}
