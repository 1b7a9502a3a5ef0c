// Cutoff-derived set-up values of the modelled types.
#include "model_coeffs.h"

#include "fixed.h"

namespace {
// Turns pitches and stretched cutoffs into the fixed-point coefficients that the filter set-ups
// store. A pitch becomes a frequency ratio, which gives a period or, through an angle, a tangent;
// nothing here keeps state between calls.
constexpr int32_t PI_Q29 = 0x6487ed51;
constexpr int32_t SQRT2_Q30 = 0x5a82799a;
constexpr int32_t HALF_PI_Q30 = 0x6487ed51;
}  // namespace

int32_t pitch_ratio_q30(int32_t pitch_q24) { return int32_t(exp2_q24(pitch_q24, 30)); }

int32_t ratio_angle_q30(int32_t ratio_q30) { return int32_t((int64_t(ratio_q30) * PI_Q29) >> 29); }

int32_t tan_q(int32_t theta_q30, int32_t bits) {
    const int32_t sine = sin_q30(theta_q30);
    const int32_t cosine = sin_q30(HALF_PI_Q30 - theta_q30);
    // At a ratio of 0.5 the angle is pi / 2 and the cosine about 0, so the divisor is held at 1 or
    // more and the result saturates below.
    const uint32_t divisor = uint32_t(cosine < 1 ? 1 : cosine);
    const uint64_t t = udiv64(uint64_t(sine < 0 ? 0 : sine) << bits, divisor);
    return int32_t(t > 0x7fffffff ? 0x7fffffff : t);
}

int64_t period_q16(int32_t ratio_q30) {
    const uint32_t ratio = uint32_t(ratio_q30 < 1 ? 1 : ratio_q30);
    // 2^46 is 1.0 in Q30 with 16 more fraction bits: a ratio of 1/1024 gives 1024.0, plus one
    // sample.
    return int64_t(udiv64(uint64_t(1) << 46, ratio)) + ONE_Q16;
}

int32_t one_pole_g(int32_t stretched) {
    const int32_t g = svf_g(cutoff_pitch(stretched));
    return g > SQRT2_Q30 ? SQRT2_Q30 : g;
}

Svf24Coeffs svf24_coeffs(int32_t pitch_q24, uint16_t resonance) {
    Svf24Coeffs c;
    c.g = svf_g(pitch_q24);
    c.half_g = c.g / 2;
    const int32_t damp = svf_damp(resonance), limit = svf_limit(c.g);
    // High cutoffs lower the limit: at g = sqrt 2 it is about 0.177, below the 0.5 of a zero
    // resonance.
    c.d = damp < limit ? damp : limit;
    return c;
}

ToneCoeffs tone_coeffs(uint8_t kind, int32_t stretched, uint16_t fat) {
    const int32_t f = int32_t(expand_24(fat));
    ToneCoeffs t;
    t.kind = kind;
    t.low_g = t.high_g = 0;
    switch (kind) {
    case TONE_L6: t.low_g = one_pole_g(stretched + 2 * f - ONE_Q24); break;
    case TONE_H6: t.high_g = one_pole_g(stretched + 2 * f - ONE_Q24); break;
    case TONE_HL6:
        t.high_g = one_pole_g(stretched - f);
        t.low_g = one_pole_g(stretched + f);
        break;
    case TONE_LOW_ONLY: t.low_g = one_pole_g(stretched + f); break;
    default: break;
    }
    return t;
}

int32_t allpass_coeff(int32_t pitch_q24) {
    const int32_t t = tan_q(ratio_angle_q30(pitch_ratio_q30(pitch_q24)), 30);
    // A tangent of 1.0, at a quarter of the sample rate, gives 0.
    return (t < HALF_PI_Q30 ? t : HALF_PI_Q30) - ONE_Q30;
}

int32_t resonant_dry(int32_t mix_q30, int32_t res_q24) {
    return int32_t(div_q30(uint32_t(ONE_Q30 - (mix_q30 >> 1)), uint32_t(ONE_Q30 + (res_q24 << 6))));
}
