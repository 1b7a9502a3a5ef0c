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

// The five tanh outputs of the loop for an output estimate: z0 of the first stage's input, z1..z4
// of the stages'.
struct TanhChain {
    int32_t z[5];
};

template <int N>
inline void tanh_chains(const DirtyCoeffs* const* c, const DirtyRun* const* r, const int32_t* in, const int32_t* y,
                        TanhChain* out) {
    for (int32_t ch = 0; ch < N; ++ch) out[ch].z[0] = input_tanh(*c[ch], in[ch], y[ch]);
    for (int32_t k = 0; k < 4; ++k)
        for (int32_t ch = 0; ch < N; ++ch) out[ch].z[k + 1] = stage_tanh(*c[ch], out[ch].z[k], r[ch]->stage[k]);
}

// The Newton correction of an output estimate y (Q24) from its chain: y minus it is the next one.
inline int32_t correction(const DirtyCoeffs& c, const TanhChain& t, int32_t y) {
    int32_t chain = mul_q24(mul_q24(slope(t.z[0]), slope(t.z[1])), mul_q24(slope(t.z[2]), slope(t.z[3])));
    chain = mul_q24(chain, slope(t.z[4]));
    const int32_t den = ONE_Q24 + mul_q30(mul_q24(c.k, chain), c.gain4);  // 1.0 .. 8.8 (Q24)
    // A 32-bit reciprocal (Q16) is exact enough for a correction that repeats.
    const int32_t inverse = int32_t(0x80000000u / uint32_t(den >> 9));
    return int32_t((int64_t(y - t.z[4]) * inverse) >> 16);
}

// Each channel's output solved from its estimate y: corrections until one settles, at most four.
// A channel whose last correction is nil keeps the chain of its output in last (the stages'
// update needs that chain); the others are marked in moved.
template <int N>
inline void solve(const DirtyCoeffs* const* c, const DirtyRun* const* r, const int32_t* in, int32_t* y, int32_t* count,
                  TanhChain* last, bool* moved) {
    bool done[N];
    for (int32_t ch = 0; ch < N; ++ch) {
        done[ch] = false;
        moved[ch] = true;
        count[ch] = 0;
    }
    for (int32_t k = 0; k < MAX_CORRECTIONS; ++k) {
        TanhChain t[N];
        tanh_chains<N>(c, r, in, y, t);
        bool all = true;
        for (int32_t ch = 0; ch < N; ++ch) {
            if (!done[ch]) {
                const int32_t d = correction(*c[ch], t[ch], y[ch]);
                y[ch] -= d;
                ++count[ch];
                done[ch] = settled(d);
                moved[ch] = d != 0;
                last[ch] = t[ch];
            }
            all = all && done[ch];
        }
        if (all) break;
    }
}

// The four stages of each channel moved on by one sample with its solved output, from the chain
// of that output: the last correction's when it was nil, else worked out afresh.
template <int N>
inline void advance(const DirtyCoeffs* const* c, DirtyRun* r, const DirtyRun* const* view, const int32_t* in,
                    TanhChain* t, const bool* moved) {
    bool any = false;
    for (int32_t ch = 0; ch < N; ++ch) any = any || moved[ch];
    if (any) {
        int32_t y[N];
        TanhChain fresh[N];
        for (int32_t ch = 0; ch < N; ++ch) y[ch] = r[ch].y;
        tanh_chains<N>(c, view, in, y, fresh);
        for (int32_t ch = 0; ch < N; ++ch)
            if (moved[ch]) t[ch] = fresh[ch];
    }
    for (int32_t ch = 0; ch < N; ++ch)
        for (int32_t k = 0; k < 4; ++k)
            r[ch].stage[k] = mul_q30(t[ch].z[k], c[ch]->gain) - mul_q30(t[ch].z[k + 1], c[ch]->pole);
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
        TanhChain t[N];
        bool moved[N];
        for (int32_t ch = 0; ch < N; ++ch) {
            in[ch] = mul_q24(x[ch][i], s[ch]->drive);
            y[ch] = r[ch].y;
        }
        solve<N>(c, view, in, y, count, t, moved);
        for (int32_t ch = 0; ch < N; ++ch) r[ch].y = y[ch];
        advance<N>(c, r, view, in, t, moved);
        for (int32_t ch = 0; ch < N; ++ch) x[ch][i] = mix(s[ch]->dry, x[ch][i], s[ch]->wet, r[ch].y);
    }
    for (int32_t ch = 0; ch < N; ++ch) s[ch]->run.dirty = r[ch];
}

}  // namespace

DirtySolution dirty_solve(const DirtyCoeffs& c, const DirtyRun& r, int32_t in) {
    const DirtyCoeffs* const cs[1] = {&c};
    const DirtyRun* const rs[1] = {&r};
    DirtySolution sol{r.y, 0};
    TanhChain last;
    bool moved;
    solve<1>(cs, rs, &in, &sol.y, &sol.corrections, &last, &moved);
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
