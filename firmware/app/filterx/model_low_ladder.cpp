// "MG LOW 6".."MG LOW 24": four one-pole stages with feedback from the fourth, fed twice per
// sample on Q28 values; the output is taken after stage 1, 2, 3 or 4.
#include "fixed.h"
#include "model_filter.h"
#include "model_coeffs.h"
#include "model_math.h"
#include "model_types.h"

namespace {

constexpr int32_t ONE_Q28 = 1 << 28;
constexpr int32_t ERROR_LIMIT = 0x1aaaaaab;  // 5/3 (Q28)
constexpr int32_t FEED_SHARE = 0x128f5c29;   // 0.29 (Q30)

// The stage gain g for f / fs (Q28): a polynomial tuned so the ladder meets the cutoff (Q28).
int32_t tuned_gain(int32_t x) {
    int64_t g = (int64_t(-0x19bc2338) * x) >> 28;
    g = ((g + 0x759316ee) * x) >> 28;
    g = ((g + 0x14392954) * x) >> 28;
    return int32_t(((g + 0x2725dfbf) * x) >> 28);
}

// One stage: y = y a + in G + in_old b, rounded (Q30 coefficients).
inline int32_t stage(int32_t y, int32_t in, int32_t in_old, const LowLadderCoeffs& c) {
    return int32_t((int64_t(y) * c.pole + int64_t(in) * c.gain + int64_t(in_old) * c.feed + (1 << 29)) >> 30);
}

// One pass of the ladder; returns the four stages' outputs in r.y.
inline void pass(LowLadderRun& r, int32_t in, const LowLadderCoeffs& c) {
    const int32_t e = clamp_to(int64_t(in) - ((int64_t(r.y[3]) * c.k) >> 24), ERROR_LIMIT);
    const int32_t y0 = r.y[0], y1 = r.y[1], y2 = r.y[2];
    r.y[0] = stage(y0, e, r.e, c);
    r.y[1] = stage(y1, r.y[0], y0, c);
    r.y[2] = stage(y2, r.y[1], y1, c);
    r.y[3] = stage(r.y[3], r.y[2], y2, c);
    r.e = e;
}

}  // namespace

void low_ladder_setup(ModelFilterState& s, const FilterParams& p) {
    LowLadderCoeffs& c = s.coef.low_ladder;
    const int32_t x = pitch_ratio_q30(cutoff_pitch(cutoff_stretch(p.cutoff))) >> 2;
    const int32_t g = tuned_gain(x);
    const int64_t inverse = int64_t(udiv64(uint64_t(1) << 58, uint32_t(g + ONE_Q28)));  // 1 / (1 + g), Q30
    c.gain = int32_t((inverse * g) >> 28);
    c.feed = mul_q30(c.gain, FEED_SHARE);
    c.pole = ONE_Q30 - c.gain - c.feed;
    c.k = int32_t(p.resonance) * 1024 + (p.resonance >> 6);
    c.comp = ONE_Q24 + int32_t((int64_t(expand_24(p.fat)) * c.k) >> 24);
    c.tap = uint8_t(p.type - FT_MG_LOW6);
}

void low_ladder_process(ModelFilterState& s, int32_t* x, int32_t n) {
    const LowLadderCoeffs c = s.coef.low_ladder;
    LowLadderRun r = s.run.low_ladder;
    const int32_t dry = s.dry, wet = s.wet, drive = s.drive, tap = c.tap;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t u = filter_shape(x[i], drive);
        const int32_t in = mul_q24(u, c.comp) * 16;
        pass(r, in, c);
        const int32_t first = r.y[tap];
        pass(r, in, c);
        const int32_t second = r.y[tap];
        const int32_t out = half_band(r.tap, first, second);
        r.tap = second;
        x[i] = mix(dry, u, wet, out >> 4);
    }
    s.run.low_ladder = r;
}
