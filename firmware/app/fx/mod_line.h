// Fractional reads of the modulation effects' 16-bit delay lines: linear and 4-point
// Catmull-Rom interpolation at a Q16 position in the ring.
#pragma once

#include <stdint.h>

#include "fx_line.h"

// A Q24 value as a line sample, saturated: rounded to nearest, or toward zero while the input
// is quiet (fx_quiet_block), so that a feedback loop's tail dies to exact zero.
inline int16_t mod_line_store(int32_t x, bool quiet) {
    if (!quiet) return fx_line_store(x, false);
    const int32_t v = x >= 0 ? x >> 11 : -int32_t(uint32_t(-int64_t(x)) >> 11);
    return int16_t(clamp_i32(v, -32768, 32767));
}

// The ring position `delay_q16` samples behind sample `newest` of a ring of `size` samples, Q16.
inline int32_t mod_line_position(int32_t newest, int32_t delay_q16, int32_t size) {
    int32_t at = newest * 65536 - delay_q16;
    if (at < 0) at += size * 65536;
    return at;
}

// Linear interpolation between the samples at and after `at_q16` (Q24).
inline int32_t mod_line_linear(const int16_t* line, int32_t size, int32_t at_q16) {
    const int32_t i = at_q16 >> 16;
    const int32_t a = line[i];
    const int32_t b = line[i + 1 == size ? 0 : i + 1];
    return fx_line_load(int16_t(a)) + int32_t((int64_t(b - a) * (at_q16 & 0xffff)) >> 5);
}

// Catmull-Rom through the samples i - 1 .. i + 2 around `at_q16` in a ring of `mask` + 1 (a
// power of two) samples (Q24).
inline int32_t mod_line_cubic(const int16_t* line, int32_t mask, int32_t at_q16) {
    const int32_t i = at_q16 >> 16;
    const int64_t f = at_q16 & 0xffff;
    const int32_t p0 = line[(i - 1) & mask], p1 = line[i & mask];
    const int32_t p2 = line[(i + 1) & mask], p3 = line[(i + 2) & mask];
    // Twice the polynomial's coefficients, so that they stay whole numbers.
    int64_t t = 3 * (p1 - p2) + p3 - p0;
    t = ((t * f) >> 16) + 2 * p0 - 5 * p1 + 4 * p2 - p3;
    t = ((t * f) >> 16) + p2 - p0;
    return fx_line_load(int16_t(p1)) + int32_t((t * f) >> 6);
}
