// The band-limited level builder shared by every table: a spectrum in, a frame's six levels out.
#pragma once

#include <stdint.h>

#include "table_slot.h"

constexpr int32_t SPECTRUM_HARMONICS = 127;
constexpr int32_t SPECTRUM_LIMIT = 1 << 19;  // |part| <= this; larger parts are clamped

// Harmonics 1..127 of one cycle: x(t) = sum c[h] cos(2 pi h t) + s[h] sin(2 pi h t). Entry 0 is
// unused. The unit is the caller's; the gain given when storing says what it means in samples.
struct Spectrum {
    int32_t c[SPECTRUM_HARMONICS + 1];
    int32_t s[SPECTRUM_HARMONICS + 1];
};

// A frame's six levels before rounding, in Q2 of the spectrum's unit, level-major within the
// frame: level L's samples at kLevelStart[L] .. + kLevelLength[L].
struct FrameLevels {
    int32_t x_q2[FRAME_BYTES];
};

void spectrum_clear(Spectrum* s);

// Levels first_level..5 of the spectrum: harmonics 1..limit(L), each lifted by its pre-emphasis
// VORNA_EMPH[h x 256 / length] / 16384, through an inverse FFT of the level's length.
void render_levels(const Spectrum& s, FrameLevels* out, int32_t first_level = 0);

// The largest |x| of levels first_level..5, Q2 of the spectrum's unit.
int32_t levels_peak_q2(const FrameLevels& v, int32_t first_level = 0);

// Stores levels first_level..5 as frame f of a block of `frames` frames (level-major layout):
// sample = clamp((x x gain_q22 + 2^21) >> 22, -127, 127), x in the spectrum's unit.
void store_levels(const FrameLevels& v, int32_t gain_q22, int8_t* block, int32_t frames, int32_t f,
                  int32_t first_level = 0);

// The gain that brings a peak of peak_q2 (Q2 spectrum units) to 127; 0 for a silent frame.
int32_t gain_for_peak_q22(int32_t peak_q2);

// render_levels, then store_levels: frame f of the block built from the spectrum.
void build_frame(const Spectrum& s, int32_t gain_q22, int8_t* block, int32_t frames, int32_t f);

// The spectrum of 256 emphasised level-0 samples with the emphasis taken out, in 1/1024 of a
// sample (so a gain of ANALYSIS_GAIN_Q22 stores it back in samples).
constexpr int32_t ANALYSIS_GAIN_Q22 = 4096;
void analyse_level0(const int8_t* samples, Spectrum* out);

// The spectrum of 256 Q15 samples (one cycle), in Q15: a full-scale sine has parts of 32768.
void analyse_cycle_q15(const int16_t* samples, Spectrum* out);
