// Curve law of drawn LFO segments: a 256-entry slope table built at start-up, and its evaluation.
#pragma once

#include <stdint.h>

constexpr int32_t LFO_CURVE_COUNT = 256;
constexpr uint8_t LFO_CURVE_STRAIGHT = 128;  // the curve byte of a straight segment

// Fills the slope table with integer log2 (deterministic, so calling it again is harmless).
// lfo_init calls it; nothing may read a curve before the first call.
void lfo_curve_build();

// The table entry L[c] in Q24: 0 for 128, negative below (the segment leaves its first point
// fast), positive above (slowly); -60.0 at 0 and +44.0 at 255 are the extremes.
int32_t lfo_curve_slope_q24(uint8_t c);

// The curved position w (Q24, 0..1.0) reached at t (Q24, 0..1.0) through a segment with curve c.
// w(0) = 0 and w(1.0) = 1.0 for every c; c = 128 gives w = t.
int32_t lfo_curve_q24(uint8_t c, int32_t t_q24);
