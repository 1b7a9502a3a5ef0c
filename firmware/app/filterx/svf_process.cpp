// Processing of the state-variable family: the input shaper, the saturating, linear and one-pole
// cores fed twice per sample, the half-band decimation, the second stage and the dry path.
// Each type family has its own loop (a template per chain of cores and taps), chosen once per call.
#include "svf.h"

#include "fixed.h"
#include "svf_types.h"

namespace {

enum Core { CORE_NONE, CORE_SATURATING, CORE_LINEAR, CORE_ONE_POLE };

constexpr int32_t kStepLimit = 0x6aaaaab;    // +-5/6 (Q27): the largest band step of a saturating core
constexpr int32_t kStageLimit = 0xc000000;   // +-1.5 (Q27): what passes between two stages
constexpr int32_t kFourTwentySevenths = 0x97b425e;  // 4/27 in Q30

// The per-sample steps are forced inline: the integrators then stay in registers through a call.
#define SVF_INLINE inline __attribute__((always_inline))

SVF_INLINE int32_t round_mul30(int32_t a, int32_t b) { return int32_t((int64_t(a) * b + (1 << 29)) >> 30); }

// One step of a core at coefficient g (Q30), its half and damping d (Q30), states Q27.
template <int C>
SVF_INLINE void step(SvfStage& s, int32_t in, int32_t g, int32_t g_half, int32_t d) {
    if (C == CORE_ONE_POLE) {
        s.low += round_mul30(s.high, g);
        s.high = in - s.low;
        return;
    }
    const int32_t n = in - int32_t((int64_t(s.band) * d + (1 << 27)) >> 28);  // in - q band, q = 4 d
    s.low += round_mul30(s.band, g);
    s.high = n - s.low;
    int32_t delta = round_mul30(s.high, g);
    if (C == CORE_SATURATING) delta = delta > kStepLimit ? kStepLimit : (delta < -kStepLimit ? -kStepLimit : delta);
    s.band += delta;
    if (C == CORE_SATURATING) {  // a cubic limiter on the band integrator, growing with the frequency
        const int64_t b = s.band;
        const int64_t cube = (b * ((b * b) >> 27)) >> 27;
        s.band -= int32_t((cube * g_half + (1 << 29)) >> 30);
    }
    s.notch = n;
}

// A stage's output as the sum of the taps of a mask.
template <int Mask>
struct MaskTap {
    explicit MaskTap(const int32_t*) {}
    SVF_INLINE int32_t operator()(const SvfStage& s) const {
        return (Mask & TAP_LOW ? s.low : 0) + (Mask & TAP_BAND ? s.band : 0) + (Mask & TAP_HIGH ? s.high : 0) +
               (Mask & TAP_NOTCH ? s.notch : 0);
    }
};

// A stage's output as a weighted sum of its taps (the morphs): per tap, the sum of the weights
// (Q30) of the responses that contain it.
struct WeightTap {
    int32_t low, band, high, notch;
    explicit WeightTap(const int32_t* w) : low(w[0]), band(w[1]), high(w[2]), notch(w[3]) {}
    SVF_INLINE int32_t operator()(const SvfStage& s) const {
        return int32_t((int64_t(s.low) * low) >> 30) + int32_t((int64_t(s.band) * band) >> 30) +
               int32_t((int64_t(s.high) * high) >> 30) + int32_t((int64_t(s.notch) * notch) >> 30);
    }
};

struct Coefficients {
    int32_t g1, g1_half, d1, g2, g2_half, d2, gain, drive, dry, wet;
    explicit Coefficients(const SvfState& s)
        : g1(s.g1), g1_half(s.g1_half), d1(s.d1), g2(s.g2), g2_half(s.g2_half), d2(s.d2), gain(s.input_gain),
          drive(s.drive), dry(s.dry), wet(s.wet) {}
};

// What passes from the first stage to the second: clamped to +-1.5 and shaped by v - 4 v^3 / 27.
SVF_INLINE int32_t between_stages(int32_t out) {
    const int64_t s = out > kStageLimit ? kStageLimit : (out < -kStageLimit ? -kStageLimit : out);
    const int64_t cube = (s * ((s * s) >> 27)) >> 27;
    return int32_t(s - ((cube * kFourTwentySevenths) >> 30));
}

// One channel of a chain: its integrators and the taps each stage left at the previous sample,
// held in locals through a call.
template <int C1, int C2, class Tap1, class Tap2>
struct Chain {
    const Coefficients k;
    const Tap1 tap1;
    const Tap2 tap2;
    SvfStage st1, st2;
    int32_t before1, before2;

    Chain(const SvfState& s, const int32_t* w1, const int32_t* w2)
        : k(s), tap1(w1), tap2(w2), st1(s.stage[0]), st2(s.stage[1]), before1(tap1(st1)), before2(tap2(st2)) {}

    void store(SvfState& s) const {
        s.stage[0] = st1;
        s.stage[1] = st2;
    }

    // Two steps of a core on one input value, then the half-band sum of the tap before them and
    // the two after.
    template <int C, class Tap>
    static SVF_INLINE int32_t oversampled(SvfStage& s, int32_t& before, int32_t in, int32_t g, int32_t g_half, int32_t d, const Tap& tap) {
        step<C>(s, in, g, g_half, d);
        const int32_t first = tap(s);
        step<C>(s, in, g, g_half, d);
        const int32_t second = tap(s);
        const int32_t out = (before >> 2) + (first >> 1) + (second >> 2);
        before = second;
        return out;
    }

    SVF_INLINE int32_t sample(int32_t x) {
        const int32_t u = filter_shape(x, k.drive);
        const int32_t in = int32_t((int64_t(u) * k.gain) >> 28) * 8;  // Q27; unity at gain 0.25
        int32_t out = oversampled<C1>(st1, before1, in, k.g1, k.g1_half, k.d1, tap1);
        if (C2 != CORE_NONE) out = oversampled<C2>(st2, before2, between_stages(out), k.g2, k.g2_half, k.d2, tap2);
        return ((int32_t((int64_t(out) * k.wet) >> 30) + 4) >> 3) + int32_t((int64_t(k.dry) * u) >> 30);
    }
};

// The morph weights of the types' masks, per tap (low, band, high, notch), for both stages.
struct MorphWeights {
    int32_t stage1[4], stage2[4];
    explicit MorphWeights(const SvfState& s) : stage1{}, stage2{} {
        if (s.type < FT_MORPH_FIRST || s.type > FT_MORPH_LAST) return;
        const uint8_t* masks = kMorphMasks[(s.type - FT_MORPH_FIRST) >> 1];
        const uint8_t bits[4] = {TAP_LOW, TAP_BAND, TAP_HIGH, TAP_NOTCH};
        for (int32_t t = 0; t < 4; ++t) {
            int32_t sum = 0;
            for (int32_t r = 0; r < 3; ++r) sum += (masks[r] & bits[t]) != 0 ? s.weight[r] : 0;
            stage1[t] = stage2[t] = sum;
        }
        if (s.type == FT_LPH_MORPH24) stage1[2] = -stage1[2];
    }
};

// Runs one chain over one channel, or over two channels interleaved (their steps are
// independent, so the processor overlaps them).
template <class C>
struct Run {
    static void one(SvfState& s, int32_t* x, int32_t n, const int32_t* w1, const int32_t* w2) {
        C c(s, w1, w2);
        for (int32_t i = 0; i < n; ++i) x[i] = c.sample(x[i]);
        c.store(s);
    }
    static void pair(SvfState& a, int32_t* xa, const MorphWeights& wa, SvfState& b, int32_t* xb, const MorphWeights& wb,
                     int32_t n) {
        C ca(a, wa.stage1, wa.stage2), cb(b, wb.stage1, wb.stage2);
        for (int32_t i = 0; i < n; ++i) {
            xa[i] = ca.sample(xa[i]);
            xb[i] = cb.sample(xb[i]);
        }
        ca.store(a);
        cb.store(b);
    }
};

template <int C1, int C2, int Mask1, int Mask2>
using MaskChain = Chain<C1, C2, MaskTap<Mask1>, MaskTap<Mask2>>;

// A dual filter: two saturating stages tapped as its byte says.
template <int Index>
using DualChain = MaskChain<CORE_SATURATING, CORE_SATURATING, (kDualTaps[Index] & 15), (kDualTaps[Index] >> 4)>;

// Calls f with the type's chain (as a Run of it) for the types of the family.
template <class F>
void with_chain(uint8_t type, F&& f) {
    switch (type) {
    default: f(Run<MaskChain<CORE_SATURATING, CORE_NONE, TAP_LOW, 0>>()); break;  // LP 12
    case FT_HP12: f(Run<MaskChain<CORE_SATURATING, CORE_NONE, TAP_HIGH, 0>>()); break;
    case FT_BP12: f(Run<MaskChain<CORE_SATURATING, CORE_NONE, TAP_BAND, 0>>()); break;
    case FT_PEAK12: f(Run<MaskChain<CORE_SATURATING, CORE_NONE, TAP_PEAK, 0>>()); break;
    case FT_NOTCH12: f(Run<MaskChain<CORE_SATURATING, CORE_NONE, TAP_NOTCH, 0>>()); break;
    case FT_LP24: f(Run<MaskChain<CORE_SATURATING, CORE_LINEAR, TAP_LOW, TAP_LOW>>()); break;
    case FT_HP24: f(Run<MaskChain<CORE_SATURATING, CORE_LINEAR, TAP_HIGH, TAP_HIGH>>()); break;
    case FT_BP24: f(Run<MaskChain<CORE_SATURATING, CORE_LINEAR, TAP_BAND, TAP_BAND>>()); break;
    case FT_PEAK24: f(Run<MaskChain<CORE_SATURATING, CORE_LINEAR, TAP_PEAK, TAP_PEAK>>()); break;
    case FT_NOTCH24: f(Run<MaskChain<CORE_SATURATING, CORE_LINEAR, TAP_NOTCH, TAP_NOTCH>>()); break;
    case FT_LH6: f(Run<MaskChain<CORE_ONE_POLE, CORE_ONE_POLE, TAP_LOW, TAP_HIGH>>()); break;
    case 56: f(Run<DualChain<1>>()); break;
    case 57: f(Run<DualChain<2>>()); break;
    case 58: f(Run<DualChain<3>>()); break;
    case 59: f(Run<DualChain<4>>()); break;
    case 60: f(Run<DualChain<5>>()); break;
    case 61: f(Run<DualChain<6>>()); break;
    case 62: f(Run<DualChain<7>>()); break;
    case 63: f(Run<DualChain<8>>()); break;
    case 64: f(Run<DualChain<9>>()); break;
    case 65: f(Run<DualChain<10>>()); break;
    case 66: f(Run<DualChain<11>>()); break;
    case 67: f(Run<DualChain<12>>()); break;
    case 68: case 70: case 72: case 74: f(Run<Chain<CORE_SATURATING, CORE_NONE, WeightTap, WeightTap>>()); break;
    case 69: case 71: case 73: case 75: f(Run<Chain<CORE_SATURATING, CORE_LINEAR, WeightTap, WeightTap>>()); break;
    }
}

// The morph weights glide to their targets, per call of n frames (about 32 ms time constant).
void advance_weights(SvfState& s, int32_t n) {
    if (s.type < FT_MORPH_FIRST) return;
    const int64_t c = int64_t(n) * 0xba9ad > ONE_Q30 ? ONE_Q30 : int64_t(n) * 0xba9ad;
    for (int32_t k = 0; k < 3; ++k) s.weight[k] += int32_t((int64_t(s.target[k] - s.weight[k]) * c) >> 30);
}

}  // namespace

void svf_process(SvfState& s, int32_t* samples, int32_t count) {
    advance_weights(s, count);
    const MorphWeights w(s);
    with_chain(s.type, [&](auto run) { run.one(s, samples, count, w.stage1, w.stage2); });
}

void svf_process_pair(SvfState& left, int32_t* left_samples, SvfState& right, int32_t* right_samples, int32_t count) {
    if (left.type != right.type) {
        svf_process(left, left_samples, count);
        svf_process(right, right_samples, count);
        return;
    }
    advance_weights(left, count);
    advance_weights(right, count);
    const MorphWeights wl(left), wr(right);
    with_chain(left.type, [&](auto run) { run.pair(left, left_samples, wl, right, right_samples, wr, count); });
}
