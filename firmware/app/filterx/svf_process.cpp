// Processing of the state-variable family: the input shaper, the saturating, linear and one-pole
// cores fed twice per sample, the half-band decimation, the second stage and the dry path.
// Each type family has its own loop (a template per chain of cores and taps), chosen once per call;
// the loop runs over lanes (svf_lanes.h): one channel, or on x86 both channels of a pair at once.
#include "svf.h"

#include "fixed.h"
#include "svf_lanes.h"
#include "svf_types.h"

namespace {

enum Core { CORE_NONE, CORE_SATURATING, CORE_LINEAR, CORE_ONE_POLE };

constexpr int32_t kStepLimit = 0x6aaaaab;    // +-5/6 (Q27): the largest band step of a saturating core
constexpr int32_t kStageLimit = 0xc000000;   // +-1.5 (Q27): what passes between two stages
constexpr int32_t kFourTwentySevenths = 0x97b425e;  // 4/27 in Q30
constexpr int32_t kWeighted = 0x100;         // a tap "mask" that stands for the morphs' weighted sum

// One core's integrators and its last taps, Q27, per lane.
template <class V>
struct Stage {
    V low, high, band, notch;
};

// How lane values are made from and given back to the channels.
template <class V>
struct Lanes;
template <>
struct Lanes<int32_t> {
    static constexpr int32_t kCount = 1;
    static SVF_INLINE int32_t of(const int32_t* v) { return v[0]; }
    static SVF_INLINE void put(int32_t v, int32_t* out) { out[0] = v; }
};
#if defined(__SSE4_1__)
template <>
struct Lanes<SvfPair> {
    static constexpr int32_t kCount = 2;
    static SVF_INLINE SvfPair of(const int32_t* v) { return lane_pair(v[0], v[1]); }
    static SVF_INLINE void put(SvfPair p, int32_t* out) {
        out[0] = lane_left(p);
        out[1] = lane_right(p);
    }
};
#endif

// A value of every channel as one lane value: f(c) gives channel c's.
template <class V, class F>
SVF_INLINE V gather(F&& f) {
    int32_t v[Lanes<V>::kCount];
    for (int32_t c = 0; c < Lanes<V>::kCount; ++c) v[c] = f(c);
    return Lanes<V>::of(v);
}

// One step of a core at coefficient g (Q30), its half and damping d (Q30), states Q27.
template <int C, class V>
SVF_INLINE void step(Stage<V>& s, V in, V g, V g_half, V d) {
    if (C == CORE_ONE_POLE) {
        s.low += lane_mul_round<30>(s.high, g);
        s.high = in - s.low;
        return;
    }
    const V n = in - lane_mul_round<28>(s.band, d);  // in - q band, q = 4 d
    s.low += lane_mul_round<30>(s.band, g);
    s.high = n - s.low;
    const V delta = lane_mul_round<30>(s.high, g);
    if (C == CORE_SATURATING) s.band = lane_band_limit(s.band + lane_clamp(delta, kStepLimit), g_half);
    else s.band += delta;
    s.notch = n;
}

// A stage's output: the tap its mask names (peak = band + notch), or for the morphs the sum over
// taps of the tap times the weights (Q30) of the responses that contain it.
template <int Mask, class V>
SVF_INLINE V tap(const Stage<V>& s, const V* w) {
    if constexpr (Mask == kWeighted)
        return lane_mul_shr<30>(s.low, w[0]) + lane_mul_shr<30>(s.band, w[1]) + lane_mul_shr<30>(s.high, w[2]) +
               lane_mul_shr<30>(s.notch, w[3]);
    else if constexpr (Mask == TAP_PEAK) return s.band + s.notch;
    else if constexpr (Mask == TAP_BAND) return s.band;
    else if constexpr (Mask == TAP_HIGH) return s.high;
    else if constexpr (Mask == TAP_NOTCH) return s.notch;
    else return s.low;  // TAP_LOW, or no second stage (never read)
}

// What passes from the first stage to the second: clamped to +-1.5 and shaped by v - 4 v^3 / 27
// (the square and the cube of a clamped value fit 32 bits).
template <class V>
SVF_INLINE V between_stages(V out) {
    const V s = lane_clamp(out, kStageLimit);
    const V cube = lane_mul_shr<27>(s, lane_mul_shr<27>(s, s));
    return s - lane_mul_shr<30>(cube, gather<V>([](int32_t) { return kFourTwentySevenths; }));
}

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

// A chain of cores and taps, as a type.
template <int Core1, int Core2, int Tap1, int Tap2>
struct Kind {};

// The chain over lanes: coefficients, integrators and the taps each stage left at the previous
// sample, held in locals through a call.
template <class V, int C1, int C2, int Tap1, int Tap2>
struct Chain {
    V g1, g1_half, d1, g2, g2_half, d2, gain, drive, dry, wet;
    V w1[4], w2[4];
    Stage<V> st1, st2;
    V before1, before2;

    Chain(SvfState* const* s, const MorphWeights* w)
        : g1(gather<V>([&](int32_t c) { return s[c]->g1; })), g1_half(gather<V>([&](int32_t c) { return s[c]->g1_half; })),
          d1(gather<V>([&](int32_t c) { return s[c]->d1; })), g2(gather<V>([&](int32_t c) { return s[c]->g2; })),
          g2_half(gather<V>([&](int32_t c) { return s[c]->g2_half; })), d2(gather<V>([&](int32_t c) { return s[c]->d2; })),
          gain(gather<V>([&](int32_t c) { return s[c]->input_gain; })), drive(gather<V>([&](int32_t c) { return s[c]->drive; })),
          dry(gather<V>([&](int32_t c) { return s[c]->dry; })), wet(gather<V>([&](int32_t c) { return s[c]->wet; })),
          st1(load(s, 0)), st2(load(s, 1)) {
        for (int32_t t = 0; t < 4; ++t) {
            w1[t] = gather<V>([&](int32_t c) { return w[c].stage1[t]; });
            w2[t] = gather<V>([&](int32_t c) { return w[c].stage2[t]; });
        }
        before1 = tap<Tap1>(st1, w1);
        before2 = tap<Tap2>(st2, w2);
    }

    static Stage<V> load(SvfState* const* s, int32_t k) {
        return Stage<V>{gather<V>([&](int32_t c) { return s[c]->stage[k].low; }), gather<V>([&](int32_t c) { return s[c]->stage[k].high; }),
                        gather<V>([&](int32_t c) { return s[c]->stage[k].band; }), gather<V>([&](int32_t c) { return s[c]->stage[k].notch; })};
    }
    static void store(SvfState* const* s, int32_t k, const Stage<V>& st) {
        int32_t low[Lanes<V>::kCount], high[Lanes<V>::kCount], band[Lanes<V>::kCount], notch[Lanes<V>::kCount];
        Lanes<V>::put(st.low, low);
        Lanes<V>::put(st.high, high);
        Lanes<V>::put(st.band, band);
        Lanes<V>::put(st.notch, notch);
        for (int32_t c = 0; c < Lanes<V>::kCount; ++c) s[c]->stage[k] = SvfStage{low[c], high[c], band[c], notch[c]};
    }
    void store(SvfState* const* s) const {
        store(s, 0, st1);
        store(s, 1, st2);
    }

    // Two steps of a core on one input value, then the half-band sum of the tap before them and
    // the two after.
    template <int C, int Tap>
    static SVF_INLINE V oversampled(Stage<V>& s, V& before, V in, V g, V g_half, V d, const V* w) {
        step<C>(s, in, g, g_half, d);
        const V first = tap<Tap>(s, w);
        step<C>(s, in, g, g_half, d);
        const V second = tap<Tap>(s, w);
        const V out = lane_sar<2>(before) + lane_sar<1>(first) + lane_sar<2>(second);
        before = second;
        return out;
    }

    SVF_INLINE V sample(V x) {
        const V u = lane_shape(x, drive);
        const V in = lane_shl<3>(lane_mul_shr<28>(u, gain));  // Q27; unity at gain 0.25
        V out = oversampled<C1, Tap1>(st1, before1, in, g1, g1_half, d1, w1);
        if (C2 != CORE_NONE) out = oversampled<C2, Tap2>(st2, before2, between_stages(out), g2, g2_half, d2, w2);
        return lane_sar<3>(lane_mul_shr<30>(out, wet) + gather<V>([](int32_t) { return 4; })) + lane_mul_shr<30>(dry, u);
    }
};

// Runs a chain of lanes V over the channels' states and samples.
template <class V, int C1, int C2, int Tap1, int Tap2>
void run(Kind<C1, C2, Tap1, Tap2>, SvfState* const* s, int32_t* const* x, const MorphWeights* w, int32_t n) {
    Chain<V, C1, C2, Tap1, Tap2> chain(s, w);
    for (int32_t i = 0; i < n; ++i) {
        int32_t in[Lanes<V>::kCount], out[Lanes<V>::kCount];
        for (int32_t c = 0; c < Lanes<V>::kCount; ++c) in[c] = x[c][i];
        Lanes<V>::put(chain.sample(Lanes<V>::of(in)), out);
        for (int32_t c = 0; c < Lanes<V>::kCount; ++c) x[c][i] = out[c];
    }
    chain.store(s);
}

// Two channels through one chain each, interleaved (their steps are independent, so the
// processor overlaps them): where there are no vector lanes.
template <int C1, int C2, int Tap1, int Tap2>
void run_interleaved(Kind<C1, C2, Tap1, Tap2>, SvfState* const* s, int32_t* const* x, const MorphWeights* w, int32_t n) {
    Chain<int32_t, C1, C2, Tap1, Tap2> a(s, w), b(s + 1, w + 1);
    for (int32_t i = 0; i < n; ++i) {
        x[0][i] = a.sample(x[0][i]);
        x[1][i] = b.sample(x[1][i]);
    }
    a.store(s);
    b.store(s + 1);
}

// A dual filter: two saturating stages tapped as its byte says.
template <int Index>
using Dual = Kind<CORE_SATURATING, CORE_SATURATING, (kDualTaps[Index] & 15), (kDualTaps[Index] >> 4)>;

// Calls f with the type's chain (as a Kind) for the types of the family.
template <class F>
void with_chain(uint8_t type, F&& f) {
    switch (type) {
    default: f(Kind<CORE_SATURATING, CORE_NONE, TAP_LOW, 0>()); break;  // LP 12
    case FT_HP12: f(Kind<CORE_SATURATING, CORE_NONE, TAP_HIGH, 0>()); break;
    case FT_BP12: f(Kind<CORE_SATURATING, CORE_NONE, TAP_BAND, 0>()); break;
    case FT_PEAK12: f(Kind<CORE_SATURATING, CORE_NONE, TAP_PEAK, 0>()); break;
    case FT_NOTCH12: f(Kind<CORE_SATURATING, CORE_NONE, TAP_NOTCH, 0>()); break;
    case FT_LP24: f(Kind<CORE_SATURATING, CORE_LINEAR, TAP_LOW, TAP_LOW>()); break;
    case FT_HP24: f(Kind<CORE_SATURATING, CORE_LINEAR, TAP_HIGH, TAP_HIGH>()); break;
    case FT_BP24: f(Kind<CORE_SATURATING, CORE_LINEAR, TAP_BAND, TAP_BAND>()); break;
    case FT_PEAK24: f(Kind<CORE_SATURATING, CORE_LINEAR, TAP_PEAK, TAP_PEAK>()); break;
    case FT_NOTCH24: f(Kind<CORE_SATURATING, CORE_LINEAR, TAP_NOTCH, TAP_NOTCH>()); break;
    case FT_LH6: f(Kind<CORE_ONE_POLE, CORE_ONE_POLE, TAP_LOW, TAP_HIGH>()); break;
    case 56: f(Dual<1>()); break;
    case 57: f(Dual<2>()); break;
    case 58: f(Dual<3>()); break;
    case 59: f(Dual<4>()); break;
    case 60: f(Dual<5>()); break;
    case 61: f(Dual<6>()); break;
    case 62: f(Dual<7>()); break;
    case 63: f(Dual<8>()); break;
    case 64: f(Dual<9>()); break;
    case 65: f(Dual<10>()); break;
    case 66: f(Dual<11>()); break;
    case 67: f(Dual<12>()); break;
    case 68: case 70: case 72: case 74: f(Kind<CORE_SATURATING, CORE_NONE, kWeighted, kWeighted>()); break;
    case 69: case 71: case 73: case 75: f(Kind<CORE_SATURATING, CORE_LINEAR, kWeighted, kWeighted>()); break;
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
    SvfState* const states[1] = {&s};
    int32_t* const x[1] = {samples};
    with_chain(s.type, [&](auto kind) { run<int32_t>(kind, states, x, &w, count); });
}

void svf_process_pair(SvfState& left, int32_t* left_samples, SvfState& right, int32_t* right_samples, int32_t count) {
    if (left.type != right.type) {
        svf_process(left, left_samples, count);
        svf_process(right, right_samples, count);
        return;
    }
    advance_weights(left, count);
    advance_weights(right, count);
    const MorphWeights w[2] = {MorphWeights(left), MorphWeights(right)};
    SvfState* const states[2] = {&left, &right};
    int32_t* const x[2] = {left_samples, right_samples};
#if defined(__SSE4_1__)
    with_chain(left.type, [&](auto kind) { run<SvfPair>(kind, states, x, w, count); });
#else
    with_chain(left.type, [&](auto kind) { run_interleaved(kind, states, x, w, count); });
#endif
}
