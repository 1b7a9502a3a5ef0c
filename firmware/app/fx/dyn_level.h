// The dynamics' level arithmetic: dB of an amplitude, a gain from dB, one-pole coefficients
// from a time, all through 257-entry tables. dB values are signed Q16 (65536 = 1 dB).
#pragma once

#include <stdint.h>

constexpr int32_t DB_SILENCE_Q16 = -100 * 65536;  // the level of silence, -100 dB
constexpr int32_t DB_PER_OCTAVE_Q16 = 394573;     // 6.0206 dB per doubling

// log2 of v > 0 in Q16 (the top bit's position plus the table's fraction).
int32_t log2_q16(uint64_t v);

// The level of a Q24 amplitude in dB (relative to 1.0); 0 gives DB_SILENCE_Q16.
int32_t level_db_q16(uint32_t amplitude_q24);

// 10^(dB / 20) as a Q24 gain, 2^31 - 1 from +84 dB up, 0 far below.
int32_t gain_from_db_q24(int32_t db_q16);

// 1 - e^(-1/N) in Q24 for a time of N samples, the time given in ms (Q16); 1.0 under one sample.
int32_t one_pole_q24(uint32_t time_ms_q16);

// The dynamics' time law: 0.1 + 999.9 v^2 ms for a knob v (as a fraction), in Q16 ms.
inline uint32_t dyn_time_ms_q16(uint32_t knob) {
    const uint32_t k = knob & 0xffff;
    return ((k * k) >> 16) * 9999 / 10 + 6554;
}
