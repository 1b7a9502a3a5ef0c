// The six cellular-automaton tables: each frame's harmonics are the live cells of an automaton row.
#pragma once

#include <stdint.h>

#include "level_builder.h"

constexpr int32_t AUTOMATON_FRAMES = 64;

// Spectrum of frame f (0..63) of automaton table k (0..5, table 58 + k), in Q15: an "on" harmonic
// c has amplitude 32767 c^-0.8. Out-of-range k or f give silence.
void automaton_spectrum(int32_t k, int32_t f, Spectrum* out);
