// The chaos attractors as the page draws them: display coordinates of a state and the picture of
// an attractor's path.
#pragma once

#include <stdint.h>

#include "lfo/chaos.h"

constexpr int32_t CHAOS_TRACE_POINTS = 512;

// Display coordinates (Q24, clamped to 0..1.0) of a state. They frame each attractor's path more
// tightly than the matrix's outputs do.
int32_t chaos_display_x_q24(const ChaosState& s);
int32_t chaos_display_y_q24(const ChaosState& s);

// n (clamped to 0..512) byte pairs (X, Y) of the path of a fresh chaos source c (0 Lorenz, 1
// Rössler), each point 96 frames of the matrix's advance at a fixed speed after the one before.
// The live sources are not touched, so the picture is always the same. An unknown c gives n
// pairs of zeros. Returns a static buffer of CHAOS_TRACE_POINTS pairs.
const uint8_t* chaos_trace(int32_t c, int32_t n);
