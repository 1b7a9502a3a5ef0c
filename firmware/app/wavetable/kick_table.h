// Table 30, "ICANHASKICK": a kick drum as a wavetable, synthesized one frame per loader step.
#pragma once

#include <stdint.h>

#include "level_builder.h"

constexpr int32_t KICK_FRAMES = 64;
constexpr int32_t KICK_SCALE_Q12 = 5120;

// Spectrum of frame f (0..63) in Q15 of the table's scale; store it with ADDITIVE_GAIN_Q22's
// convention (32768 is a sample of 127).
void kick_spectrum(int32_t f, Spectrum* out);
