// The distortion's waveshaping curves. Each curve is a short function of the input and the
// mode's coefficients; products are formed in 64 bits and clamped where a gain can overshoot.
#include "dist_shaper.h"

#include "dist_fold.h"
#include "fixed.h"
#include "fx_trig.h"

namespace {

constexpr int32_t HALF = ONE_Q24 / 2;
constexpr int32_t INPUT_LIMIT = 8 * ONE_Q24;
// 100.0 in Q24 is about 1.68 billion, so a value clamped to it still fits in int32_t.
constexpr int64_t GAIN_LIMIT = 100 * int64_t{ONE_Q24};
constexpr int32_t PI_HALF_Q24 = 26353589;

#include "zero_square_table.inc"

int32_t clamp64(int64_t v, int64_t limit) { return int32_t(v > limit ? limit : v < -limit ? -limit : v); }
int32_t mul24(int64_t a, int64_t b) { return int32_t((a * b) >> 24); }
int32_t gain24(int32_t c, int32_t x, int64_t limit) { return clamp64((int64_t(c) * x) >> 24, limit); }
int32_t sgn_one(int32_t v) { return v < 0 ? -ONE_Q24 : ONE_Q24; }
int32_t with_sign(bool negative, int32_t v) { return negative ? -v : v; }
int32_t abs32(int32_t v) { return v < 0 ? -v : v; }

// num / den in Q30 for 0 <= num < den, both scaled down together until den fits 32 bits.
uint32_t ratio_q30(uint64_t num, uint64_t den) {
    // Halving both sides keeps their ratio and loses only low bits that are negligible once `den`
    // needs more than 32 bits.
    while (den >> 32) {
        num >>= 1;
        den >>= 1;
    }
    return div_q30(uint32_t(num), uint32_t(den));
}

// The curve is a / (1 + c1 (a - 1)), which reaches exactly 1 at a = 1 and stays there. With c1 =
// 0.5 an input of 0.5 gives 0.5 / 0.75 = 0.667. Since c1 stays below 1, the denominator is
// positive.
int32_t tube(const DistShape& s, int32_t x) {
    const int32_t a = abs32(x);
    const int32_t den = ONE_Q24 + mul24(s.c[1], a - ONE_Q24);
    return with_sign(x < 0, a < den ? int32_t(div_q30(uint32_t(a), uint32_t(den)) >> 6) : ONE_Q24);
}

int32_t soft_clip(const DistShape& s, int32_t x) {
    const int32_t u = gain24(s.c[0], x, GAIN_LIMIT);
    const int32_t a = abs32(u);
    if (a <= HALF) return u;
    // Above one half the curve goes on with the same value and slope and approaches 1.5: an input
    // of 1.5 after gain gives 0.5 + 1.0 / 2.0 = 1.0.
    return with_sign(u < 0, HALF + int32_t(div_q30(uint32_t(a - HALF), uint32_t(a + HALF)) >> 6));
}

int32_t diode_1(const DistShape& s, int32_t x) {
    const int32_t x16 = x >> 8;
    const int64_t a = abs32(x16);
    const int64_t num = a * (s.c[2] + a);                                            // Q32
    const int64_t den = (int64_t{ONE_Q16} + (((s.c[2] + 91750 + a) * a) >> 16)) << 16;  // Q32
    const int32_t f = num >= den ? ONE_Q16 : int32_t(ratio_q30(uint64_t(num), uint64_t(den)) >> 14);
    // c2 blends from the plain input at 0 to the full diode curve at 1. For an input of 1 and c3 =
    // 21 the curve gives 22 / 24.4, about 0.90.
    const int32_t y16 = x16 + mul24(s.c[1], with_sign(x16 < 0, f) - x16);
    return y16 * 256;
}

int32_t diode_2(const DistShape& s, int32_t x) {
    // Gain times input can reach about 174, too much for Q24 in 32 bits, so u stays 64-bit until
    // the range checks are done.
    const int64_t u = (int64_t(s.c[1]) * x) >> 24;
    if (u > 41943040) return 9563013;     // 0.57 beyond +2.5
    if (u < -41943040) return -11408507;  // -0.68 beyond -2.5
    // The offset inside the sine makes the two halves uneven; subtracting its sine brings zero
    // input back to about zero output.
    return fx_sin_q24(fx_angle_phase(u + 1337240)) - 1335825;
}

int32_t linear_fold(const DistShape& s, int32_t x) {
    // The product is kept in Q16 because the gain can reach about 2131 and the input 8.0, roughly
    // 17,000 in all, which would not fit in Q24. Multiplying by 256 returns to Q24.
    return fold_q16(int32_t((int64_t(s.c[0]) * x) >> 24), FOLD_LINEAR) * 256;
}

int32_t sine_fold(const DistShape& s, int32_t x) {
    const int32_t u = int32_t((int64_t(s.c[0]) * x) >> 24);
    // Inputs inside -1..1 pass unchanged. Beyond that the folded value goes through a quarter
    // sine, which also gives 1 at 1, so the parts meet; 1.5 folds to 0.6 and comes out near 0.81.
    if (abs32(u) <= ONE_Q16) return u * 256;
    const int32_t folded = fold_q16(u, FOLD_SINE);
    return fx_sin_q24(fx_angle_phase((int64_t{PI_HALF_Q24} * folded) >> 16));
}

int32_t zero_square(const DistShape& s, int32_t x) {
    // The drive pushes the input away from zero on its own side, except below about 0.0001, where
    // silence would otherwise turn into a full step.
    const int32_t w = abs32(x) < 1678 ? x : x + with_sign(x < 0, s.c[1]);
    const uint32_t a = uint32_t(abs32(w));
    const uint32_t i = a >> 17;  // steps of 1/128
    // Magnitudes of 2.0 and more take the last entry; below that, i + 1 reaches 256 at most and
    // stays inside the table.
    int32_t t = kZeroSquareTable[256];
    if (i < 256) {
        const int32_t lo = kZeroSquareTable[i], hi = kZeroSquareTable[i + 1];
        t = lo + int32_t((int64_t(hi - lo) * (a & 0x1ffff)) >> 17);
    }
    return with_sign(w < 0, t * 512);
}

int32_t asym(const DistShape& s, int32_t x) {
    const int32_t u = int32_t((int64_t(s.c[0]) * x) >> 24);  // Q16
    // v bends u differently for each sign, and that makes the curve uneven: u = 1 gives about 0.74
    // and u = -1 about -0.79.
    const int32_t v = int32_t((int64_t(u) * (68091 + ((int64_t(u) * 3375) >> 16))) >> 16);
    const uint32_t av = uint32_t(abs32(v));
    uint32_t den;
    if (av <= 4 * ONE_Q16) {
        // sqrt(v^2 + 0.6211075) as 4 sqrt((v^2 + 0.6211075) / 16), which stays inside unsigned Q30.
        const uint64_t inner = ((uint64_t(av) * av >> 2) + 666909100) >> 4;
        den = sqrt_q30(uint32_t(inner)) >> 12;
    } else {
        // For large v the root is close to v + 0.6211 / (2 v), which avoids squaring values that
        // would leave the Q30 range.
        den = av + (div_q30(20352, av) >> 14);
    }
    const uint32_t au = uint32_t(abs32(u));
    const int32_t y = au >= den ? ONE_Q16 : int32_t(div_q30(au, den) >> 14);
    return with_sign(u < 0, y * 256);
}

// Both halves of the wave come out negative, down to -1.
int32_t rectify(const DistShape& s, int32_t x) { return -gain24(s.c[0], abs32(x), ONE_Q24); }

// p(v) = 2 v |v| - 4 v, which maps -2..2 into itself.
int32_t sine_shaper_bend(int32_t v) { return mul24(2 * int64_t(v), abs32(v)) - 4 * v; }

int32_t sine_shaper(const DistShape& s, int32_t x) {
    // Each bend has slope -4 around zero, so three of them invert the signal; the negative c2
    // turns it back. |v| stays near 1.02 at most, inside the range the bend maps into itself.
    const int32_t v = mul24(s.c[2], fx_sin_q24(fx_angle_phase((int64_t(s.c[1]) * x) >> 24)));
    return sine_shaper_bend(sine_shaper_bend(sine_shaper_bend(v))) >> 1;
}

int32_t stomp_box(const DistShape& s, int32_t x) {
    const int32_t u = gain24(s.c[0], x, GAIN_LIMIT);
    if (abs32(u) <= 13421773) return u;  // the knee at 0.8
    const int32_t one = sgn_one(x);
    // Above the knee the line runs from 0.8 to 1 as |x| goes to 1, working on x before the gain.
    // At full drive x = 0.5 gives 1 - 0.5 x 0.222 = 0.889.
    return clamp64(int64_t(one) + mul24(s.c[1], x - one), ONE_Q24);
}

int32_t tape_sat(const DistShape& s, int32_t x) {
    if (!s.tape) return x;
    const int32_t u = gain24(s.c[0], x, GAIN_LIMIT);
    if (abs32(u) <= 11184811) return u;  // the knee at 2/3
    // The cosine peaks at |x| = 1 and comes down again for louder input: at full drive |x| = 2
    // gives about 0.54. At the knee it is about 0.669, close to the 2/3 of the straight part.
    const int32_t c = fx_cos_q24(fx_angle_phase((int64_t(s.c[1]) * (abs32(x) - ONE_Q24)) >> 24));
    return with_sign(x < 0, c);
}

int32_t soft_sat(const DistShape& s, int32_t x) {
    const int32_t u = gain24(s.c[0], x, ONE_Q24 + HALF);
    if (abs32(u) <= HALF) return u;
    const int64_t rest = u > 0 ? ONE_Q24 + HALF - u : u + ONE_Q24 + HALF;
    // The shift by 25 takes half the square in Q24, so the curve is 1 - (1.5 - |u|)^2 / 2. It
    // leaves the straight part at 0.5 with equal slope and reaches 1 at 1.5; u = 1 gives 0.875.
    const int32_t bend = int32_t((rest * rest) >> 25);
    return u > 0 ? ONE_Q24 - bend : bend - ONE_Q24;
}

// TAPE SAT.: c1 = 1 + 3d; while c1 > 1.0001, c2 = (0.8 pi / 3) c1 / (3d + 1/3).
void tape_coeffs(DistShape& s, int32_t d) {
    s.c[0] = ONE_Q24 + 3 * d;
    s.tape = s.c[0] > 16778894;
    if (s.tape) s.c[1] = int32_t(udiv64(uint64_t(mul24(14055248, s.c[0])) << 24, uint32_t(3 * d + 5592405)));
}

// DIODE 1: below the knee c2 = 8d and c3 = 21; above it c2 = 1 and c3 = 21 + 100 e^3 with
// e = (d - 1/8) 8/7 (c3 in Q16).
void diode_1_coeffs(DistShape& s, int32_t d) {
    s.c[2] = 21 * ONE_Q16;
    if (d <= ONE_Q24 / 8) {
        s.c[1] = 8 * d;
        return;
    }
    // e is 0 at the knee, where 8d has just reached 1, so the coefficients meet there although
    // their law changes. At full drive e is 1 and c3 is 121.
    const int32_t e = mul24(d - ONE_Q24 / 8, 19173961);
    s.c[1] = ONE_Q24;
    s.c[2] += int32_t((100 * int64_t(mul24(mul24(e, e), e))) >> 8);
}

}  // namespace

// Only the coefficients the mode uses are written; the others keep their old values. aim_drive
// starts from a copy of the current shape, so untouched entries get a glide step of 0.
void dist_mode_coeffs(DistShape& s, uint32_t mode, uint32_t drive) {
    const int32_t d = int32_t(expand_24(drive & 0xffff));
    const int32_t d2 = mul24(d, d);
    const int32_t d3 = mul24(d2, d);
    s.mode = uint8_t(mode);
    switch (mode) {
    case DIST_TUBE: s.c[1] = mul24(16592834, d); break;
    case DIST_SOFT_CLIP: s.c[0] = ONE_Q24 + mul24(49478443, d3); break;
    case DIST_HARD_CLIP: s.c[0] = ONE_Q24 + 4 * d3; break;
    case DIST_DIODE_1: diode_1_coeffs(s, d); break;
    case DIST_DIODE_2: s.c[1] = mul24(364215156, d); break;
    case DIST_LINEAR_FOLD:
    // The 64-bit product is needed because 2130 times a full-scale Q24 value does not fit in 32
    // bits.
    case DIST_SINE_FOLD: s.c[0] = ONE_Q16 + int32_t((2130 * int64_t(d3)) >> 8); break;
    case DIST_ZERO_SQUARE: s.c[1] = d; break;
    // Rounded to the nearest frame: half drive gives 88 / 4 = 22, so each sample lasts 23 frames.
    case DIST_DOWNSAMPLE: s.hold = (88 * d2 + HALF) >> 24; break;
    case DIST_ASYM: s.c[0] = ONE_Q16 + ((20 * d2) >> 8); break;
    case DIST_RECTIFY: s.c[0] = ONE_Q24 + 20 * d2; break;
    case DIST_SINE_SHAPER:
        s.c[1] = HALF + mul24(242430369, d2 + 838861);
        s.c[2] = mul24(-16225861, d2 + 838861);
        break;
    case DIST_STOMP_BOX:
        s.c[0] = ONE_Q24 + 7 * d;
        // This slope makes the upper line meet the knee at exactly 0.8 for every drive, and at
        // drive 0 it is 1, a straight line.
        s.c[1] = int32_t(div_q30(uint32_t(mul24(3355443, s.c[0])), uint32_t(7 * d + 3355443)) >> 6);
        break;
    case DIST_TAPE_SAT: tape_coeffs(s, d); break;
    case DIST_SOFT_SAT: s.c[0] = ONE_Q24 + 16 * d2; break;
    default: break;
    }
}

int32_t dist_shape(const DistShape& s, int32_t x) {
    // The folds and the squared terms rely on this limit to stay in range, and it rules out
    // INT32_MIN, which abs32 could not negate.
    x = x > INPUT_LIMIT ? INPUT_LIMIT : x < -INPUT_LIMIT ? -INPUT_LIMIT : x;
    switch (s.mode) {
    case DIST_TUBE: return tube(s, x);
    case DIST_SOFT_CLIP: return soft_clip(s, x);
    case DIST_HARD_CLIP: return gain24(s.c[0], x, ONE_Q24);
    case DIST_DIODE_1: return diode_1(s, x);
    case DIST_DIODE_2: return diode_2(s, x);
    case DIST_LINEAR_FOLD: return linear_fold(s, x);
    case DIST_SINE_FOLD: return sine_fold(s, x);
    case DIST_ZERO_SQUARE: return zero_square(s, x);
    case DIST_ASYM: return asym(s, x);
    case DIST_RECTIFY: return rectify(s, x);
    case DIST_SINE_SHAPER: return sine_shaper(s, x);
    case DIST_STOMP_BOX: return stomp_box(s, x);
    case DIST_TAPE_SAT: return tape_sat(s, x);
    case DIST_SOFT_SAT: return soft_sat(s, x);
    default: return x;
    }
}
