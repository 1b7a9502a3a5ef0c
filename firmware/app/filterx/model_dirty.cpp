// "MG DIRTY": four tanh one-poles (bilinear, the cutoff a quarter octave lower) with feedback
// from the fourth, the loop solved per sample by Newton's method from the last output.
#include "model_dirty.h"

#include "fixed.h"
#include "model_filter.h"
#include "model_coeffs.h"
#include "model_math.h"
#include "model_types.h"

namespace {

constexpr int32_t TANH_CENTRE = 512;
// 2^30 tanh((i - 512) / 64): a table trades 4 KB for the series at up to 24 reads a sample.
constexpr int32_t TANH_TABLE[2 * TANH_CENTRE + 1] = {
#include "tanh_table.inc"
};
constexpr int32_t TANH_RANGE = 8 << 24;
constexpr int32_t QUARTER_OCTAVE = ONE_Q24 / 4;
constexpr int32_t ONE_Q28 = 1 << 28;
constexpr int32_t RES_SCALE = 0x3f5c28f6;  // 0.99 (Q30)
constexpr int32_t PAIN_SCALE = 0x666666;   // 0.4 (Q24)
constexpr int32_t WET_SCALE = 0x3999999a;  // 0.9 (Q30)
constexpr int32_t MAX_CORRECTIONS = 4;
constexpr int32_t SETTLED = 16;

inline int32_t stage_in(int32_t v, int32_t scale) { return int32_t((int64_t(v) * scale) >> 24); }
inline int32_t slope(int32_t z) { return ONE_Q24 - mul_q24(z, z); }  // 1 - tanh^2

}  // namespace

int32_t tanh_q24(int64_t x) {
    if (x >= TANH_RANGE) return ONE_Q24;
    if (x <= -TANH_RANGE) return -ONE_Q24;
    const uint32_t pos = uint32_t(x + TANH_RANGE);  // 64 entries per unit: index pos >> 18
    const uint32_t i = pos >> 18;
    const int64_t fraction = int64_t(pos & 0x3ffff) << 6;
    const int32_t a = TANH_TABLE[i], b = TANH_TABLE[i + 1];
    return int32_t((a + ((int64_t(b - a) * fraction) >> 24)) >> 6);
}

DirtySolution dirty_solve(const DirtyCoeffs& c, const DirtyRun& r, int32_t in) {
    DirtySolution sol{r.y, 0};
    while (sol.corrections < MAX_CORRECTIONS) {
        const int32_t z0 = tanh_q24((int64_t(in - mul_q24(sol.y, c.k)) * c.scale) >> 24);
        const int32_t z1 = tanh_q24(int64_t(stage_in(mul_q30(z0, c.gain) + r.stage[0], c.scale)));
        const int32_t z2 = tanh_q24(int64_t(stage_in(mul_q30(z1, c.gain) + r.stage[1], c.scale)));
        const int32_t z3 = tanh_q24(int64_t(stage_in(mul_q30(z2, c.gain) + r.stage[2], c.scale)));
        const int32_t z4 = tanh_q24(int64_t(stage_in(mul_q30(z3, c.gain) + r.stage[3], c.scale)));
        int32_t chain = mul_q24(mul_q24(slope(z0), slope(z1)), mul_q24(slope(z2), slope(z3)));
        chain = mul_q24(chain, slope(z4));
        const int32_t den = ONE_Q24 + mul_q30(mul_q24(c.k, chain), c.gain4);  // 1.0 .. 8.8 (Q24)
        // A 32-bit reciprocal (Q16) is exact enough for a correction that repeats.
        const int32_t inverse = int32_t(0x80000000u / uint32_t(den >> 9));
        const int32_t correction = int32_t((int64_t(sol.y - z4) * inverse) >> 16);
        sol.y -= correction;
        ++sol.corrections;
        if (correction <= SETTLED && correction >= -SETTLED) break;
    }
    return sol;
}

void dirty_setup(ModelFilterState& s, const FilterParams& p) {
    DirtyCoeffs& c = s.coef.dirty;
    const int32_t pitch = cutoff_pitch(cutoff_stretch(p.cutoff)) - QUARTER_OCTAVE;
    const int32_t t = tan_q(ratio_angle_q30(pitch_ratio_q30(pitch)), 28);
    const uint32_t sum = uint32_t(t) + ONE_Q28;
    c.gain = int32_t(div_q30(uint32_t(t), sum));
    c.pole = t >= ONE_Q28 ? int32_t(div_q30(uint32_t(t - ONE_Q28), sum)) : -int32_t(div_q30(uint32_t(ONE_Q28 - t), sum));
    const int32_t g2 = mul_q30(c.gain, c.gain);
    c.gain4 = mul_q30(g2, g2);
    const int32_t r = mul_q30(int32_t(expand_q30(p.resonance)), RES_SCALE);
    c.k = mul_q30(mul_q30(r, r), r) >> 3;
    int32_t f = int32_t(expand_q30(p.fat));
    for (int32_t i = 0; i < 4; ++i) f = mul_q30(f, f);
    c.scale = ONE_Q24 + mul_q30(f, PAIN_SCALE);
    s.wet = mul_q30(s.wet, WET_SCALE);
}

void dirty_process(ModelFilterState& s, int32_t* x, int32_t n) {
    const DirtyCoeffs c = s.coef.dirty;
    DirtyRun r = s.run.dirty;
    const int32_t dry = s.dry, wet = s.wet, drive = s.drive;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t in = mul_q24(x[i], drive);
        r.y = dirty_solve(c, r, in).y;
        int32_t a = mul_q30(tanh_q24((int64_t(in - mul_q24(r.y, c.k)) * c.scale) >> 24), c.gain);
        for (int32_t k = 0; k < 4; ++k) {
            const int32_t b = tanh_q24(int64_t(stage_in(a + r.stage[k], c.scale)));
            r.stage[k] = a - mul_q30(b, c.pole);
            a = mul_q30(b, c.gain);
        }
        x[i] = mix(dry, x[i], wet, r.y);
    }
    s.run.dirty = r;
}
