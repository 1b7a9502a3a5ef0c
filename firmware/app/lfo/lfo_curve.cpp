// Curve law of drawn LFO segments: a 256-entry slope table built at start-up, and its evaluation.
#include "lfo/lfo_curve.h"

#include "fixed.h"

namespace {

// Below this |L| (about 0.004) the curve is indistinguishable from a straight line.
constexpr int32_t kStraightBelowQ24 = 0xffff;

// L[c] = 2 (log2 r - log2 (1 - r)), Q24. Built rather than generated: 256 words of RAM, and two
// integer log2 calls per entry once at start-up.
int32_t g_slope_q24[LFO_CURVE_COUNT];

// floor(num * 2^24 / den) for 0 <= num < 2 den, den > 0.
int32_t ratio_q24(uint32_t num, uint32_t den) { return static_cast<int32_t>(div_q30(num, den) >> 6); }

}  // namespace

void lfo_curve_build() {
    for (int32_t c = 0; c < LFO_CURVE_COUNT; ++c) {
        if (c == LFO_CURVE_STRAIGHT) {
            g_slope_q24[c] = 0;
            continue;
        }
        // q = (m / 128)^3 / 2 in Q30 is exactly m^3 * 2^8.
        const uint32_t m = static_cast<uint32_t>(c < 128 ? c : 256 - c);
        const uint32_t q = m * m * m << 8;
        uint32_t r = c < 128 ? q : ONE_Q30 - q;
        if (r < 1) r = 1;
        if (r > ONE_Q30 - 1) r = ONE_Q30 - 1;
        // Both logs carry the same -30 offset of the Q30 scale, which cancels.
        g_slope_q24[c] = 2 * (log2_q24(r) - log2_q24(ONE_Q30 - r));
    }
}

int32_t lfo_curve_slope_q24(uint8_t c) { return g_slope_q24[c]; }

int32_t lfo_curve_q24(uint8_t c, int32_t t_q24) {
    const int32_t t = t_q24 < 0 ? 0 : t_q24 > ONE_Q24 ? ONE_Q24 : t_q24;
    const int32_t l = g_slope_q24[c];
    if (l >= -kStraightBelowQ24 && l <= kStraightBelowQ24) return t;
    const int32_t lt = static_cast<int32_t>((static_cast<int64_t>(l) * t) >> 24);
    uint32_t num, den;
    if (l < 0) {
        // (1 - 2^(L t)) / (1 - 2^L)
        num = ONE_Q30 - exp2_q24(lt, 30);
        den = ONE_Q30 - exp2_q24(l, 30);
    } else {
        // (2^(L t - L) - 2^-L) / (1 - 2^-L)
        const uint32_t floor_q30 = exp2_q24(-l, 30);
        const uint32_t a = exp2_q24(lt - l, 30);
        num = a > floor_q30 ? a - floor_q30 : 0;
        den = ONE_Q30 - floor_q30;
    }
    if (num >= den) return ONE_Q24;
    return ratio_q24(num, den);
}
