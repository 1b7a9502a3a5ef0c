// The small per-sample steps the modelled types share: clamps, products, the half-band
// decimation, the twice-fed one-pole and the saturating Q24 state-variable core.
#pragma once

#include <stdint.h>

#include "model_state.h"

inline int32_t clamp_to(int64_t v, int32_t limit) {
    return int32_t(v > limit ? limit : (v < -limit ? -limit : v));
}

inline int16_t saturate16(int64_t v) { return int16_t(v > 32767 ? 32767 : (v < -32768 ? -32768 : v)); }

inline int32_t mul_q30(int32_t a, int32_t b) { return int32_t((int64_t(a) * b) >> 30); }
inline int32_t mul_q24(int32_t a, int32_t b) { return int32_t((int64_t(a) * b) >> 24); }

// The dry and wet sum of a type's output: dry x a + wet x b, each product >> 30.
inline int32_t mix(int32_t dry, int32_t a, int32_t wet, int32_t b) { return mul_q30(dry, a) + mul_q30(wet, b); }

// Output of a twice-fed stage from the tap before and the taps of the two passes.
inline int32_t half_band(int32_t before, int32_t first, int32_t second) {
    return (before >> 2) + (first >> 1) + (second >> 2);
}

// One pass of a one-pole: the low moves by the previous pass's high times g (Q30, rounded).
inline void one_pole_pass(OnePoleRun& r, int32_t in, int32_t g) {
    r.low += int32_t((int64_t(r.high) * g + (1 << 29)) >> 30);
    r.high = in - r.low;
}

// A one-pole fed twice, decimated: its low-pass (HIGH false) or high-pass output.
template <bool HIGH>
inline int32_t one_pole_2x(OnePoleRun& r, int32_t in, int32_t g) {
    one_pole_pass(r, in, g);
    const int32_t first = HIGH ? r.high : r.low;
    one_pole_pass(r, in, g);
    const int32_t second = HIGH ? r.high : r.low;
    const int32_t out = half_band(r.tap, first, second);
    r.tap = second;
    return out;
}

// One pass of the saturating state-variable core on Q24 states: the band step clamped to
// +-5/6 and a cubic limiter on the band growing with g. Returns the high-pass.
inline int32_t svf24_pass(Svf24Run& r, int32_t in, const Svf24Coeffs& c) {
    const int32_t notch = in - int32_t((int64_t(r.band) * c.d) >> 28);
    r.low += int32_t((int64_t(r.band) * c.g) >> 30);
    const int32_t high = notch - r.low;
    const int64_t band = int64_t(r.band) + clamp_to((int64_t(high) * c.g) >> 30, 0xd55555);
    const int64_t cube = (band * ((band * band) >> 24)) >> 24;
    r.band = int32_t(band - ((cube * c.half_g) >> 30));
    return high;
}

// Delay memory holds Q24 samples >> 11 in 16 bits, rounded and saturated.
inline int16_t to_memory(int64_t q24) { return saturate16((q24 + 1024) >> 11); }
inline int32_t from_memory(int16_t m) { return int32_t(m) * 2048; }

// The next index of a ring of size entries.
inline int32_t ring_next(int32_t i, int32_t size) { return i + 1 == size ? 0 : i + 1; }
