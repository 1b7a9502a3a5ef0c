// The effects' sine, cosine and tangent, read from the sine table with a Q32 phase.
#pragma once

#include <stdint.h>

#include "fixed.h"

// A Q24 angle in radians as a Q32 phase (683,565,276 = 2^32 / 2 pi).
inline uint32_t fx_phase_of_angle(int32_t angle_q24) { return uint32_t((int64_t(angle_q24) * 683565276) >> 24); }

// Q15 sine and cosine of a phase, linearly interpolated in the sine table.
inline int32_t fx_sin_q15(uint32_t phase) { return sine_lookup(phase); }
inline int32_t fx_cos_q15(uint32_t phase) { return sine_lookup(phase + (1u << 30)); }

// Q24 tangent of a phase: sine over cosine, saturated to +-0x7f000000.
int32_t fx_tan_q24(uint32_t phase);

// Q24 tangent of a Q24 angle in radians.
inline int32_t fx_tan_angle_q24(int32_t angle_q24) { return fx_tan_q24(fx_phase_of_angle(angle_q24)); }
