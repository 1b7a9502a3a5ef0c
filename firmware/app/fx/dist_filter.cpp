// The distortion's resonant state-variable filter.
#include "dist_filter.h"

#include "fixed.h"
#include "fx_trig.h"

namespace {

// The softening curve x - 4/27 x^3 peaks exactly at 1.5, where it gives 1.5 - 0.5 = 1.0. Clamping
// there keeps the curve from turning back down.
constexpr int32_t INPUT_LIMIT = ONE_Q24 + ONE_Q24 / 2;
constexpr int32_t STEP_LIMIT = 13980957;          // 0.83333
constexpr int32_t SOFTEN_Q24 = 2485513;           // 4/27
constexpr int32_t LOG2_RATE_STEP_Q24 = -111528424;  // log2(0.0099740): 440 Hz over the rate
constexpr int32_t MIN_SINE = 8;                   // 16 / 2^25

int32_t mul24(int64_t a, int64_t b) { return int32_t((a * b) >> 24); }
int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
int32_t cube24(int32_t v) { return mul24(mul24(v, v), v); }

// Corner fc = 440 2^((128 k - 69) / 12) Hz as a fraction of the rate, at most 1.0.
int32_t corner_q24(uint32_t freq) {
    // Even the largest knob value, 65535 x 32768, still fits in int32_t. A knob position of 69/128
    // gives 0 octaves, which is 440 Hz.
    const int32_t octaves = (int32_t(freq & 0xffff) * 32768 - 69 * ONE_Q24) / 12;
    const uint32_t r = exp2_q24(octaves + LOG2_RATE_STEP_Q24, 24);
    return r > uint32_t(ONE_Q24) ? ONE_Q24 : int32_t(r);
}

// q = 2 (1 - (0.01 + Q^2)^(1/4)), 0.01 + Q^2 at most 0.99.
int32_t damping_q24(uint32_t bw) {
    const uint32_t b = expand_q30(bw & 0xffff);
    uint32_t t = 10737418 + uint32_t((uint64_t(b) * b) >> 30);
    // The cap keeps some damping at full Q, about 0.005; at Q 0 the result is about 1.37. The
    // shift by 5 combines the factor 2 with the change from Q30 to Q24.
    if (t > 1063004406) t = 1063004406;
    return int32_t((ONE_Q30 - sqrt_q30(sqrt_q30(t))) >> 5);
}

void ramp(int32_t& step, int32_t now, int32_t target, int32_t frames) { step = (target - now) / frames; }

}  // namespace

DistFilterCoeffs dist_filter_coeffs(uint32_t freq, uint32_t bw, uint32_t lphp) {
    DistFilterCoeffs c;
    int32_t s = fx_sin_q24(uint32_t(corner_q24(freq)) << 6);  // sin(pi r / 2): r / 4 of a cycle
    if (s < MIN_SINE) s = MIN_SINE;
    c.f = 2 * s;
    // The damping limit shrinks as the corner rises, to keep the filter stable: s = 0.5 allows q
    // up to 1.5, and s = 1 allows none. The floor on s also keeps the divisor from being 0.
    const int64_t stable = int64_t(udiv64(uint64_t(1) << 48, uint32_t(s))) - s;  // 1/s - s
    const int32_t q_limit = stable < 2 * ONE_Q24 ? int32_t(stable) : 2 * ONE_Q24;
    c.q = clamp(damping_q24(bw), 0, q_limit);
    const int32_t v = int32_t(expand_24(lphp & 0xffff));
    // The knob fades from low-pass through band-pass to high-pass, with gains that add up to 1: a
    // quarter gives 0.5 low and 0.5 band, the middle gives band only.
    c.lp = v < ONE_Q24 / 2 ? ONE_Q24 - 2 * v : 0;
    c.bp = v < ONE_Q24 / 2 ? 2 * v : 2 * ONE_Q24 - 2 * v;
    c.hp = v > ONE_Q24 / 2 ? 2 * v - ONE_Q24 : 0;
    return c;
}

// The ramp starts from whatever the last block left in `now`; dist_filter_end must follow the
// samples to remove the rounding error of the divisions.
void dist_filter_begin(DistFilterChannel& c, const DistFilterCoeffs& target, int32_t frames) {
    if (frames < 1) frames = 1;
    ramp(c.step.f, c.now.f, target.f, frames);
    ramp(c.step.q, c.now.q, target.q, frames);
    ramp(c.step.lp, c.now.lp, target.lp, frames);
    ramp(c.step.bp, c.now.bp, target.bp, frames);
    ramp(c.step.hp, c.now.hp, target.hp, frames);
}

int32_t dist_filter_step(DistFilterChannel& c, int32_t x) {
    DistFilterCoeffs& k = c.now;
    k.f += c.step.f;
    k.q += c.step.q;
    k.lp += c.step.lp;
    k.bp += c.step.bp;
    k.hp += c.step.hp;
    const int32_t s = k.f >> 1;
    x = clamp(x, -INPUT_LIMIT, INPUT_LIMIT);
    x -= mul24(SOFTEN_Q24, cube24(x));
    // The outputs left by the previous sample count once, the first pass twice and the second
    // once, a 1-2-1 average that brings the doubled rate back down.
    int64_t lp_sum = c.lp, bp_sum = c.bp, hp_sum = c.hp;
    for (int32_t half = 0; half < 2; ++half) {
        c.lp += mul24(k.f, c.bp);
        c.hp = x - mul24(k.q, c.bp) - c.lp;
        const int32_t t = clamp(mul24(k.f, c.hp), -STEP_LIMIT, STEP_LIMIT);
        const int32_t u = c.bp + t;
        // The cubic term takes more from the band-pass memory the larger it gets, which holds back
        // the resonance.
        c.bp = u - mul24(s, cube24(u));
        const int32_t weight = half == 0 ? 2 : 1;
        lp_sum += weight * int64_t(c.lp);
        bp_sum += weight * int64_t(c.bp);
        hp_sum += weight * int64_t(c.hp);
    }
    return mul24(k.lp, lp_sum >> 2) + mul24(k.bp, bp_sum >> 2) + mul24(k.hp, hp_sum >> 2);
}
