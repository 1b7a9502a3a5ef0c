// "BANDREJECT": a low-pass below and a high-pass above the cutoff in parallel, two saturating
// Q24 state-variable cores fed twice per sample; FAT sets their distance.
#include "fixed.h"
#include "model_filter.h"
#include "model_coeffs.h"
#include "model_math.h"
#include "model_types.h"

namespace {
constexpr int32_t WIDTH_SPAN = 0x7eb851;  // FAT's share of the distance (0.495 of 2^24, as Q16 units)
constexpr int32_t WIDTH_MIN = 0x147ae;    // 0.005 of 2^24
constexpr int32_t UPPER_MOST = 0x2000000;
constexpr int32_t OUT_LIMIT = 2 * ONE_Q24;
}  // namespace

void band_reject_setup(ModelFilterState& s, const FilterParams& p) {
    const int32_t c = cutoff_stretch(p.cutoff);
    const int32_t w = int32_t((int64_t(p.fat) * WIDTH_SPAN) >> 16) + WIDTH_MIN;
    const int32_t below = c - w < 0 ? 0 : c - w;
    const int32_t above = c + w > UPPER_MOST ? UPPER_MOST : c + w;
    s.coef.band_reject.lower = svf24_coeffs(cutoff_pitch(below), p.resonance);
    s.coef.band_reject.upper = svf24_coeffs(cutoff_pitch(above), p.resonance);
}

void band_reject_process(ModelFilterState& s, int32_t* x, int32_t n) {
    const BandRejectCoeffs c = s.coef.band_reject;
    BandRejectRun r = s.run.band_reject;
    const int32_t dry = s.dry, wet = s.wet, drive = s.drive;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t u = filter_shape(x[i], drive);
        svf24_pass(r.lower, u, c.lower);
        const int32_t low1 = r.lower.low;
        const int32_t high1 = svf24_pass(r.upper, u, c.upper);
        svf24_pass(r.lower, u, c.lower);
        const int32_t low2 = r.lower.low;
        const int32_t high2 = svf24_pass(r.upper, u, c.upper);
        const int32_t out = half_band(r.lower.tap, low1, low2) + half_band(r.upper.tap, high1, high2);
        r.lower.tap = low2;
        r.upper.tap = high2;
        x[i] = clamp_to((int64_t(out) * wet) >> 30, OUT_LIMIT) + mul_q30(dry, u);
    }
    s.run.band_reject = r;
}
