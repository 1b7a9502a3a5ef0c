// Segment curves: the shape set up from a curve knob, and the per-sample generator of one segment.
#pragma once

#include <stdint.h>

// A segment's value g falls from 1 at its start to 0 at its end. With t the fraction of the
// segment already passed:
//   straight  g = 1 - t
//   curved    g = (a^t - a) / (1 - a), a = 2^log2a; mode 1 when a < 1, mode 2 when a > 1.
// b = min(a, 1/a), so mode 1 is (a^t - b) / (1 - b) and mode 2 is (1 - b^(1 - t)) / (1 - b).
enum CurveMode : uint8_t { CURVE_STRAIGHT = 0, CURVE_FALL_FAST = 1, CURVE_FALL_LATE = 2 };

struct CurveShape {
    int32_t log2a_q24;  // log2 a, Q24; within +-82 for every knob (saturated for curve_extreme)
    int32_t log2a_q16;  // log2 a, Q16 (log2a_q24 >> 8), the form the modulation matrix keeps
    uint32_t b_q30;     // b = 2^-|log2 a|, Q30
    uint32_t inv_q24;   // 1 / (1 - b), Q24, 1.0..127.0
    uint8_t mode;       // CurveMode
};

// The curve of a curve knob 0..65535: 0x8000 (and its neighbours) is straight; towards 65535
// a tends to 2^-80 (g drops at once), towards 0 to 2^+78 (g holds, then drops at the end).
// Shapes that would need 1 / (1 - b) above 127 are straight.
CurveShape curve_from_knob(uint16_t knob);

// The fixed extreme shape a matrix curve of +127 uses: log2 a = -275.04, b = 0, 1 / (1 - b) = 1.
CurveShape curve_extreme();

// The running generator of one segment of N samples. The curved power is held pre-scaled by
// 1 / (1 - b) as a 64-bit mantissa and an exponent, so g is one subtraction away, and a 32 s
// segment stays within a few Q30 units of the law (a 32-bit mantissa and ratio drift so far over
// 1411764 products that a gentle curve, where 1 / (1 - b) nears 127, ends 0.2 % of full scale
// off; with 30 bits, 4 %). The per-sample ratio is split into whole octaves and a fraction kept
// as 1 - 2^-f (or 2^f - 1) with its own exponent, so it is exact to 2^-32 of its distance from 1.
// Per sample: one 32 x 32 multiply and one shift.
struct CurveSegment {
    uint32_t length;       // N samples, at least 1
    uint32_t position;     // samples passed, 0..N
    uint8_t mode;          // CurveMode
    uint8_t ratio_shift;   // per-sample fraction: ratio_mant x 2^-(32 + ratio_shift)
    uint8_t ratio_octaves; // whole octaves per sample
    uint32_t ratio_mant;
    uint64_t straight_q62; // straight: g, Q62
    uint64_t step_q62;     // straight: 2^62 / N
    uint64_t mant;         // curved: q = mant x 2^-(62 + exponent), mant in [2^62, 2^63)
    int32_t exponent;
    int64_t offset_q30;    // curved: g = q - offset (mode 1) or offset - q (mode 2)
    CurveShape shape;
};

// Starts a segment of length n (0 counts as 1) at g = 1.
void curve_segment_start(CurveSegment& s, uint32_t n, const CurveShape& shape);

// Advances one sample and returns g at the new position (Q30, 0..1.0); 0 at and after the end.
int32_t curve_segment_next(CurveSegment& s);

// Moves to position i (clamped to N), recomputing the running state there (an exponential, so
// once per jump, never per sample).
void curve_segment_seek(CurveSegment& s, uint32_t i);
