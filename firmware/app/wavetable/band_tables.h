// Generated band tables of the wavetable store: pre-emphasis, FFT twiddles, automaton weights, step.
#pragma once

#include <stdint.h>

constexpr int32_t EMPH_ENTRIES = 128;
constexpr int32_t EMPH_ONE_Q14 = 16384;
constexpr int32_t EDGE_STEP_ENTRIES = 256;
constexpr int32_t AUTOMATON_WEIGHTS = 128;

// Q14 lift of a harmonic at i / 256 cycles per sample: the inverse of the oscillator's Catmull-Rom
// droop there, so a level plays flat. Harmonic h of a level of n samples uses entry h x 256 / n.
extern const int16_t VORNA_EMPH[EMPH_ENTRIES];
// 16384 / VORNA_EMPH[i] in Q30: takes the lift out again.
extern const int32_t kEmphInverseQ30[EMPH_ENTRIES];
// sin(2 pi k / 256) in Q30 for k = 0..64.
extern const int32_t kQuarterSineQ30[65];
// 32767 c^-0.8 for automaton harmonic c = 1..128 (entry c - 1).
extern const int16_t kAutomatonWeight[AUTOMATON_WEIGHTS];
// A rising step of 1.0 at position 0 band-limited to 127 harmonics, Q15, one cycle of 256 entries.
extern const int16_t kEdgeStepQ15[EDGE_STEP_ENTRIES];
