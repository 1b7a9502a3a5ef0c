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
inline bool settled(int32_t correction) { return correction <= SETTLED && correction >= -SETTLED; }

}  // namespace

int32_t tanh_q24(int64_t x) {
    if (x >= TANH_RANGE) return ONE_Q24;
    if (x <= -TANH_RANGE) return -ONE_Q24;
    // 64 entries per unit: the entry below is x >> 18 from the centre, the fraction x's low 18
    // bits; (a (1 - f) + b f) >> 24 in one sum is the interpolation >> 6, floored the same.
    const int32_t v = int32_t(x);
    const int32_t* below = TANH_TABLE + TANH_CENTRE + (v >> 18);
    const int64_t fraction = v & 0x3ffff;
    return int32_t((int64_t(below[0]) * ((1 << 18) - fraction) + int64_t(below[1]) * fraction) >> 24);
}

namespace {

// The processing runs over N channels side by side: every step for each channel before the next
// step, so that the channels' independent chains of tanh stages overlap in the processor.

// tanh of a stage's input: the previous stage's output z times G plus the stage's state, scaled.
inline int32_t stage_tanh(const DirtyCoeffs& c, int32_t z, int32_t state) {
    return tanh_q24(int64_t(stage_in(mul_q30(z, c.gain) + state, c.scale)));
}
// tanh of the first stage's input: the input less the feedback of an output y, scaled.
inline int32_t input_tanh(const DirtyCoeffs& c, int32_t in, int32_t y) {
    return tanh_q24((int64_t(in - mul_q24(y, c.k)) * c.scale) >> 24);
}

// One Newton correction of each channel's output estimate y (Q24): y minus it is the next one.
template <int N>
inline void corrections(const DirtyCoeffs* const* c, const DirtyRun* const* r, const int32_t* in, const int32_t* y,
                        int32_t* out) {
    int32_t z0[N], z1[N], z2[N], z3[N], z4[N];
    for (int32_t ch = 0; ch < N; ++ch) z0[ch] = input_tanh(*c[ch], in[ch], y[ch]);
    for (int32_t ch = 0; ch < N; ++ch) z1[ch] = stage_tanh(*c[ch], z0[ch], r[ch]->stage[0]);
    for (int32_t ch = 0; ch < N; ++ch) z2[ch] = stage_tanh(*c[ch], z1[ch], r[ch]->stage[1]);
    for (int32_t ch = 0; ch < N; ++ch) z3[ch] = stage_tanh(*c[ch], z2[ch], r[ch]->stage[2]);
    for (int32_t ch = 0; ch < N; ++ch) z4[ch] = stage_tanh(*c[ch], z3[ch], r[ch]->stage[3]);
    for (int32_t ch = 0; ch < N; ++ch) {
        int32_t chain = mul_q24(mul_q24(slope(z0[ch]), slope(z1[ch])), mul_q24(slope(z2[ch]), slope(z3[ch])));
        chain = mul_q24(chain, slope(z4[ch]));
        const int32_t den = ONE_Q24 + mul_q30(mul_q24(c[ch]->k, chain), c[ch]->gain4);  // 1.0 .. 8.8 (Q24)
        // A 32-bit reciprocal (Q16) is exact enough for a correction that repeats.
        const int32_t inverse = int32_t(0x80000000u / uint32_t(den >> 9));
        out[ch] = int32_t((int64_t(y[ch] - z4[ch]) * inverse) >> 16);
    }
}

// Each channel's output solved from its estimate y: corrections until one settles, at most four.
template <int N>
inline void solve(const DirtyCoeffs* const* c, const DirtyRun* const* r, const int32_t* in, int32_t* y, int32_t* count) {
    bool done[N];
    for (int32_t ch = 0; ch < N; ++ch) {
        done[ch] = false;
        count[ch] = 0;
    }
    for (int32_t k = 0; k < MAX_CORRECTIONS; ++k) {
        int32_t d[N];
        corrections<N>(c, r, in, y, d);
        bool all = true;
        for (int32_t ch = 0; ch < N; ++ch) {
            if (!done[ch]) {
                y[ch] -= d[ch];
                ++count[ch];
                done[ch] = settled(d[ch]);
            }
            all = all && done[ch];
        }
        if (all) break;
    }
}

// The four stages of each channel moved on by one sample with its solved output.
template <int N>
inline void advance(const DirtyCoeffs* const* c, DirtyRun* r, const int32_t* in) {
    int32_t a[N];
    for (int32_t ch = 0; ch < N; ++ch) a[ch] = mul_q30(input_tanh(*c[ch], in[ch], r[ch].y), c[ch]->gain);
    for (int32_t k = 0; k < 4; ++k)
        for (int32_t ch = 0; ch < N; ++ch) {
            const int32_t b = tanh_q24(int64_t(stage_in(a[ch] + r[ch].stage[k], c[ch]->scale)));
            r[ch].stage[k] = a[ch] - mul_q30(b, c[ch]->pole);
            a[ch] = mul_q30(b, c[ch]->gain);
        }
}

template <int N>
void process(ModelFilterState* const* s, int32_t* const* x, int32_t n) {
    const DirtyCoeffs* c[N];
    const DirtyRun* view[N];
    DirtyRun r[N];
    for (int32_t ch = 0; ch < N; ++ch) {
        c[ch] = &s[ch]->coef.dirty;
        r[ch] = s[ch]->run.dirty;
        view[ch] = &r[ch];
    }
    for (int32_t i = 0; i < n; ++i) {
        int32_t in[N], y[N], count[N];
        for (int32_t ch = 0; ch < N; ++ch) {
            in[ch] = mul_q24(x[ch][i], s[ch]->drive);
            y[ch] = r[ch].y;
        }
        solve<N>(c, view, in, y, count);
        for (int32_t ch = 0; ch < N; ++ch) r[ch].y = y[ch];
        advance<N>(c, r, in);
        for (int32_t ch = 0; ch < N; ++ch) x[ch][i] = mix(s[ch]->dry, x[ch][i], s[ch]->wet, r[ch].y);
    }
    for (int32_t ch = 0; ch < N; ++ch) s[ch]->run.dirty = r[ch];
}

}  // namespace

DirtySolution dirty_solve(const DirtyCoeffs& c, const DirtyRun& r, int32_t in) {
    const DirtyCoeffs* const cs[1] = {&c};
    const DirtyRun* const rs[1] = {&r};
    DirtySolution sol{r.y, 0};
    solve<1>(cs, rs, &in, &sol.y, &sol.corrections);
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
    ModelFilterState* const states[1] = {&s};
    int32_t* const samples[1] = {x};
    process<1>(states, samples, n);
}

void dirty_process_pair(ModelFilterState& left, int32_t* xl, ModelFilterState& right, int32_t* xr, int32_t n) {
    ModelFilterState* const states[2] = {&left, &right};
    int32_t* const samples[2] = {xl, xr};
    process<2>(states, samples, n);
}
