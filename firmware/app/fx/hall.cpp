// The hall reverb: two cross-fed chains of three modulated all-passes and a long delay, with
// shelving filters at their inputs and a loop gain set by the decay time.
#include "hall.h"

#include "fixed.h"
#include "fx_svf.h"
#include "fx_trig.h"
#include "synth/patch_read.h"

namespace {

const int16_t kLengths[HALL_LINES] = {3491, 3120, 4375, 3907, 5488, 4899, 8177, 7295};
// Each line's pitch of delay in semitones over 44,117 / 440 samples (at SIZE 0).
const int8_t kSemitones[HALL_LINES] = {31, 29, 35, 33, 39, 37, 46, 44};
constexpr int32_t kHeadroom = 120;                 // samples kept free at each line's end for modulation
constexpr int32_t kBaseLog2Q24 = 111529687;        // log2(44,117 / 440)
constexpr int32_t kDecayLog2Q24 = 346773243;       // log2(log2(1000) x 440 / 44,117 x 2^24)
constexpr int32_t kDecayOffsetQ24 = 96468992;      // 69 / 12 octaves below 440 Hz
constexpr int32_t kGlideQ24 = 5588;                // 0.000333 of the way per sample
constexpr int32_t kAllpassGain = 671088640;        // 0.625 (Q30)
constexpr int32_t kShelfK_q16 = 218451;            // 3.3333: Q = 0.3
constexpr int32_t kAnglePerHzQ40 = 78296748;       // pi / 44,117
constexpr uint32_t kStagePhase = 306783378;        // 2^32 / 14
constexpr uint32_t kLongPhase = 3374617161u;       // 282.857 degrees: 11 / 14 of a cycle
constexpr int32_t kRateScale = 194706;             // 2 Hz at the full SPIN knob
constexpr int64_t kDepthScaleQ16 = 5782503;        // 88.234 samples (2 ms) at the full WIDTH, Q16

int32_t sat(int64_t x) { return int32_t(clamp_i64(x, INT32_MIN, INT32_MAX)); }

int32_t shelf_angle_q24(int64_t hz_q16) { return int32_t((hz_q16 * kAnglePerHzQ40) >> 32); }

void set_shelf(HallShelf& s, int32_t g_q24, int32_t c0, int32_t c1, int32_t c2) {
    s.g_q24 = g_q24;
    s.norm_q30 = fx_svf_norm_q30(g_q24, kShelfK_q16);
    s.c0_q24 = c0;
    s.c1_q24 = c1;
    s.c2_q24 = c2;
}

// HIGH CUT: A = 2^(-2 h^2) above 3,330 - 1,000 h^2 Hz.
void high_shelf(HallShelf& s, uint32_t knob) {
    const int64_t h = expand_q30(knob);
    const int32_t h2_q24 = int32_t(((h * h) >> 30) >> 6);
    const int64_t a = exp2_q24(-2 * h2_q24, 24), root = exp2_q24(-h2_q24, 24);
    const int32_t t = fx_tan_q24(shelf_angle_q24((int64_t(3330) << 16) - ((int64_t(1000) * h2_q24) >> 8)));
    const int64_t k = int64_t(kShelfK_q16) << 8;
    set_shelf(s, int32_t((int64_t(t) * root) >> 24), int32_t((a * a) >> 24),
              int32_t((((k * (ONE_Q24 - a)) >> 24) * a) >> 24), int32_t(ONE_Q24 - ((a * a) >> 24)));
}

// LOW CUT: A = 2^(-2 l^2) below 90 + 270 l Hz.
void low_shelf(HallShelf& s, uint32_t knob) {
    const int64_t l = expand_q30(knob);
    const int32_t l2_q24 = int32_t(((l * l) >> 30) >> 6);
    const int64_t a = exp2_q24(-2 * l2_q24, 24), inv_root = exp2_q24(l2_q24, 24);
    const int32_t t = fx_tan_q24(shelf_angle_q24((int64_t(90) << 16) + ((int64_t(270) * (l >> 6)) >> 8)));
    const int64_t k = int64_t(kShelfK_q16) << 8;
    set_shelf(s, int32_t((int64_t(t) * inv_root) >> 24), ONE_Q24, int32_t((k * (a - ONE_Q24)) >> 24),
              int32_t(((a * a) >> 24) - ONE_Q24));
}

int32_t run_shelf(const HallShelf& s, int32_t m[2], int32_t x) {
    const int64_t v = (((int64_t(s.g_q24) * (int64_t(x) - m[1])) >> 24) + m[0]) * s.norm_q30 >> 30;
    const int64_t lp = ((int64_t(s.g_q24) * v) >> 24) + m[1];
    m[0] = sat(2 * v - m[0]);
    m[1] = sat(2 * lp - m[1]);
    return sat((int64_t(s.c0_q24) * x + int64_t(s.c1_q24) * v + int64_t(s.c2_q24) * lp) >> 24);
}

int32_t modulation_q16(uint32_t phase, int32_t depth_q16) {
    return int32_t((int64_t(fx_sin_q24(phase)) * depth_q16) >> 24);
}

void glide(int32_t& d, int64_t goal) { d = sat(d + (((goal - d) * kGlideQ24) >> 24)); }

// One modulated all-pass stage: the line read at its fractional delay through a first-order
// all-pass interpolator, then used as a Schroeder all-pass.
int32_t stage(PoolLine& l, int32_t delay_q16, int32_t& prev, int32_t x) {
    const int32_t n = delay_q16 >> 16;
    const int64_t rest = ONE_Q16 - (delay_q16 & 0xffff);
    const int32_t y = sat(pool_line_tap(l, n + 1) + ((rest * (int64_t(pool_line_tap(l, n)) - prev)) >> 16));
    prev = y;
    const int32_t w = sat(x + ((int64_t(kAllpassGain) * y) >> 30));
    pool_line_push(l, w, false);
    return sat(y - ((int64_t(kAllpassGain) * w) >> 30));
}

// A long line: written with the chain's output and read, linearly interpolated, at its delay.
int32_t long_line(PoolLine& l, int32_t delay_q16, int32_t x) {
    const int32_t n = delay_q16 >> 16;
    const int64_t frac = delay_q16 & 0xffff;
    const int32_t a = pool_line_tap(l, n), b = pool_line_tap(l, n + 1);
    pool_line_push(l, x, false);
    return sat(a + (((b - int64_t(a)) * frac) >> 16));
}

int32_t loop_gain_q30(int32_t decay_q24, int32_t delay_q16) {
    const int64_t e = (int64_t(decay_q24) * delay_q16) >> 16;
    return e < -(int64_t(24) << 24) ? 0 : int32_t(exp2_q24(int32_t(e), 30));
}

}  // namespace

void hall_layout(HallState& h, int16_t* pool) {
    fill_bytes(reinterpret_cast<uint8_t*>(&h), 0, int32_t(sizeof h));
    fill_bytes(reinterpret_cast<uint8_t*>(pool), 0, HALL_POOL_SAMPLES * 2);
    for (int32_t k = 0; k < HALL_LINES; ++k) {
        h.line[k] = PoolLine{pool, kLengths[k], 0};
        pool += kLengths[k];
    }
}

void hall_setup(HallState& h, const uint8_t* image, bool jump) {
    const uint32_t size = patch_u16(image, REVERB_SIZE);
    const int32_t spread_q24 = int32_t((size < 32768 ? size : 32768) * 5u) << 8;  // 60 semitones / 12 over the knob
    for (int32_t k = 0; k < HALL_LINES; ++k) {
        const int32_t octaves = kBaseLog2Q24 + spread_q24 + kSemitones[k] * (ONE_Q24 / 12);
        const int64_t limit = int64_t(kLengths[k] - kHeadroom) << 16;
        const int64_t t = exp2_q24(octaves, 16);
        h.target_q16[k] = int32_t(t > limit ? limit : t);
        if (jump) h.delay_q16[k] = h.target_q16[k];
    }
    const int32_t t_q24 = int32_t(expand_24(patch_u16(image, REVERB_DECAY)));
    h.decay_q24 = -int32_t(exp2_q24(kDecayLog2Q24 - 10 * t_q24 - kDecayOffsetQ24, 0));
    h.rate = uint32_t((uint64_t(patch_u16(image, REVERB_SPIN)) * kRateScale) >> 16);
    h.depth_q16 = int32_t((patch_u16(image, REVERB_WIDTH) * kDepthScaleQ16) >> 16);
    high_shelf(h.high, patch_u16(image, REVERB_HIGH));
    low_shelf(h.low, patch_u16(image, REVERB_LOW));
}

void hall_process(HallState& h, FxStereoMix& mix, int32_t* left, int32_t* right, int32_t frames) {
    const int32_t gain[2] = {loop_gain_q30(h.decay_q24, h.delay_q16[6]), loop_gain_q30(h.decay_q24, h.delay_q16[7])};
    for (int32_t i = 0; i < frames; ++i) {
        h.phase += h.rate;
        int32_t x[2] = {sat(int64_t(left[i]) + h.loop_out[1]), sat(int64_t(right[i]) + h.loop_out[0])};
        for (int32_t c = 0; c < 2; ++c) x[c] = run_shelf(h.low, h.low_memory[c], run_shelf(h.high, h.high_memory[c], x[c]));
        for (int32_t s = 0; s < 3; ++s) {
            const int32_t m = modulation_q16(h.phase - uint32_t(s) * kStagePhase, h.depth_q16);
            for (int32_t c = 0; c < 2; ++c) {
                const int32_t k = 2 * s + c;
                glide(h.delay_q16[k], int64_t(h.target_q16[k]) + (c == 0 ? m : -m));
                x[c] = stage(h.line[k], h.delay_q16[k], h.interp_prev[k], x[c]);
            }
        }
        const int32_t m4 = modulation_q16(h.phase + kLongPhase, h.depth_q16);
        for (int32_t c = 0; c < 2; ++c) {
            glide(h.delay_q16[6 + c], h.target_q16[6 + c]);
            const int32_t read = long_line(h.line[6 + c], h.delay_q16[6 + c] + (c == 0 ? m4 : -m4), x[c]);
            h.loop_out[c] = clamp_i32(sat((int64_t(read) * gain[c]) >> 30), -ONE_Q24, ONE_Q24);
        }
        left[i] = fx_stereo_mix_sample(mix, 0, left[i], x[0]);
        right[i] = fx_stereo_mix_sample(mix, 1, right[i], x[1]);
    }
}
