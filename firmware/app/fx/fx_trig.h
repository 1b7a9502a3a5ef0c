// The effects' sine, cosine and tangent of an angle in radians, read from the engine's sine table.
#pragma once

#include <stdint.h>

// A Q24 angle in radians as a phase (one cycle = 2^32): angle x 2^32 / 2pi, wrapping.
inline uint32_t fx_angle_phase(int64_t angle_q24) { return uint32_t((angle_q24 * 683565276) >> 24); }

// Sine and cosine of a phase, Q24 (the table's Q15 values, linearly interpolated, times 2^9).
int32_t fx_sin_q24(uint32_t phase);
int32_t fx_cos_q24(uint32_t phase);

// Tangent of a Q24 angle in radians: sine / cosine in Q24, saturated to +-0x7f000000.
int32_t fx_tan_q24(int64_t angle_q24);
