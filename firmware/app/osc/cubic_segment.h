// A cubic between two samples, read at a 12-bit position u, and its Catmull-Rom form.
#pragma once

#include <stdint.h>

// y = c0 + u (c1 + u (c2 + u c3)), shifted right by 12 after each multiply.
struct CubicSegment {
    int32_t c0, c1, c2, c3;
};

inline int32_t cubic_q12(int32_t c0, int32_t c1, int32_t c2, int32_t c3, int32_t u) {
    return c0 + ((u * (c1 + ((u * (c2 + ((u * c3) >> 12))) >> 12))) >> 12);
}

inline int32_t segment_at(const CubicSegment& c, int32_t u) { return cubic_q12(c.c0, c.c1, c.c2, c.c3, u); }

// The Catmull-Rom segment from t0 to t1, with the neighbours tm1 and t2.
constexpr CubicSegment catmull_rom(int32_t tm1, int32_t t0, int32_t t1, int32_t t2) {
    return CubicSegment{t0, (t1 - tm1) >> 1, (2 * tm1 - 5 * t0 + 4 * t1 - t2) >> 1, (3 * (t0 - t1) + t2 - tm1) >> 1};
}
