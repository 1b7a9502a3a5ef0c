// The arithmetic of the state-variable cores over lanes: a plain int32_t runs one channel, and on
// x86 with SSE4.1 an SvfPair runs the left and right channels together, every result the same as
// the plain one to the bit.
#pragma once

#include <stdint.h>

#include "filter_common.h"

#if defined(__SSE4_1__)
#include <smmintrin.h>
#endif

#define SVF_INLINE inline __attribute__((always_inline))

// One channel. The products are exact 64-bit; each result is cut to 32 bits as the cores keep it.
template <int S>
SVF_INLINE int32_t lane_mul_shr(int32_t a, int32_t b) { return int32_t((int64_t(a) * b) >> S); }
template <int S>
SVF_INLINE int32_t lane_mul_round(int32_t a, int32_t b) {
    return int32_t((int64_t(a) * b + (int64_t(1) << (S - 1))) >> S);
}
template <int S>
SVF_INLINE int32_t lane_sar(int32_t a) { return a >> S; }
template <int S>
SVF_INLINE int32_t lane_shl(int32_t a) { return int32_t(uint32_t(a) << S); }
SVF_INLINE int32_t lane_clamp(int32_t v, int32_t limit) { return v > limit ? limit : (v < -limit ? -limit : v); }

// The input shaper (drive, clamp, v - 4 v^3 / 27), Q24.
SVF_INLINE int32_t lane_shape(int32_t x, int32_t drive_q24) { return filter_shape(x, drive_q24); }

// The band integrator after its cubic limiter: band - (band^3 x g/2), the cube kept in 64 bits.
SVF_INLINE int32_t lane_band_limit(int32_t band, int32_t g_half) {
    const int64_t b = band;
    const int64_t cube = (b * ((b * b) >> 27)) >> 27;
    return band - int32_t((cube * g_half + (1 << 29)) >> 30);
}

#if defined(__SSE4_1__)
// Two channels: each value in the low half of a 64-bit lane, so that _mm_mul_epi32 gives both
// exact signed products. A product shifted right by at most 32 has the same low 32 bits shifted
// logically as arithmetically, so no 64-bit arithmetic shift is needed. The other 32-bit lanes
// carry whatever the operations leave there and are never read.
struct SvfPair {
    __m128i v;
};

SVF_INLINE SvfPair lane_pair(int32_t left, int32_t right) { return {_mm_set_epi32(0, right, 0, left)}; }
SVF_INLINE int32_t lane_left(SvfPair p) { return _mm_cvtsi128_si32(p.v); }
SVF_INLINE int32_t lane_right(SvfPair p) { return _mm_extract_epi32(p.v, 2); }

SVF_INLINE SvfPair operator+(SvfPair a, SvfPair b) { return {_mm_add_epi32(a.v, b.v)}; }
SVF_INLINE SvfPair operator-(SvfPair a, SvfPair b) { return {_mm_sub_epi32(a.v, b.v)}; }
SVF_INLINE SvfPair& operator+=(SvfPair& a, SvfPair b) { return a = a + b; }
SVF_INLINE SvfPair& operator-=(SvfPair& a, SvfPair b) { return a = a - b; }

template <int S>
SVF_INLINE SvfPair lane_mul_shr(SvfPair a, SvfPair b) {
    static_assert(S <= 32, "the low 32 bits of a wider shift depend on the sign");
    return {_mm_srli_epi64(_mm_mul_epi32(a.v, b.v), S)};
}
template <int S>
SVF_INLINE SvfPair lane_mul_round(SvfPair a, SvfPair b) {
    static_assert(S <= 32, "the low 32 bits of a wider shift depend on the sign");
    const __m128i p = _mm_add_epi64(_mm_mul_epi32(a.v, b.v), _mm_set1_epi64x(int64_t(1) << (S - 1)));
    return {_mm_srli_epi64(p, S)};
}
template <int S>
SVF_INLINE SvfPair lane_sar(SvfPair a) { return {_mm_srai_epi32(a.v, S)}; }
template <int S>
SVF_INLINE SvfPair lane_shl(SvfPair a) { return {_mm_slli_epi32(a.v, S)}; }
SVF_INLINE SvfPair lane_clamp(SvfPair v, int32_t limit) {
    return {_mm_min_epi32(_mm_max_epi32(v.v, _mm_set1_epi32(-limit)), _mm_set1_epi32(limit))};
}

// The input shaper for inputs within +-4.0 (Q24): the driven value then stays below 2^30 and the
// clamped one's square and cube fit 32 bits.
SVF_INLINE SvfPair lane_shape(SvfPair x, SvfPair drive_q24) {
    const SvfPair v = lane_clamp(lane_mul_shr<24>(x, drive_q24), 0x1800000);
    const SvfPair cube = lane_mul_shr<24>(v, lane_mul_shr<24>(v, v));
    return v - lane_mul_shr<30>(cube, {_mm_set1_epi32(0x97b425e)});
}

// The cubic limiter in 32-bit products while the band stays within +-2.5 (Q27), where the
// square and the cube fit 32 bits (2.5^3 < 16); beyond it, each channel the plain way.
constexpr int32_t kSvfPairCubeSafe = 0x14000000;
SVF_INLINE SvfPair lane_band_limit(SvfPair band, SvfPair g_half) {
    const __m128i safe = _mm_set1_epi32(kSvfPairCubeSafe);
    const __m128i outside = _mm_or_si128(_mm_cmpgt_epi32(band.v, safe), _mm_cmplt_epi32(band.v, _mm_sub_epi32(_mm_setzero_si128(), safe)));
    if (__builtin_expect(!_mm_testz_si128(outside, _mm_set_epi32(0, -1, 0, -1)), 0))
        return lane_pair(lane_band_limit(lane_left(band), lane_left(g_half)), lane_band_limit(lane_right(band), lane_right(g_half)));
    const SvfPair cube = lane_mul_shr<27>(band, lane_mul_shr<27>(band, band));
    return band - lane_mul_round<30>(cube, g_half);
}
#endif
