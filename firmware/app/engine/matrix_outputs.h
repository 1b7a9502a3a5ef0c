// The per-sub-block values the matrix hands on: the oscillators' input, the filter's values and
// the AMP gain, each the patch's knob with its sum added (and smoothed where the knob is).
#pragma once

#include <stdint.h>

#include "matrix_setup.h"
#include "matrix_smoothers.h"
#include "mod_block.h"

// The smoothers' targets of a sub-block: the cutoff lowered by the note's random, the knobs.
// cutoff_random: the last note-on's per-note random (u16).
SmoothedValues smoothed_targets(const uint8_t* patch, uint32_t cutoff_random);

// The warp amounts as they last moved: at most WARP_SLEW per sub-block.
constexpr int32_t WARP_SLEW = 0x1745;
struct WarpSlew {
    int32_t amount[2];
    bool started;
};

// The oscillators' input of a sub-block. bend_q24: the smoothed bend in Q24 semitones.
void matrix_osc_input(const MatrixSetup& m, const uint8_t* patch, const int32_t sums[DEST_COUNT],
                      const SmoothedValues& smoothed, int32_t bend_q24, WarpSlew& slew, OscFrameInput& in);

// The oscillator pitch modulation of oscillator o (Q24 octaves): octave, semitone, fine, coarse,
// bend and master tune.
int32_t osc_pitch_mod_q24(const uint8_t* patch, int32_t o, const int32_t sums[DEST_COUNT], int32_t bend_q24);

// The filter's values of a sub-block (ENV2's level is the caller's).
void matrix_filter_frame(const uint8_t* patch, const int32_t sums[DEST_COUNT], const SmoothedValues& smoothed,
                         bool filter_stereo, FilterFrame& f);

// The AMP gain of an AMP sum: 0..2.0 (Q16).
int32_t amp_gain_q16(int32_t sum);

// A knob plus its sum, clamped to 0..65535.
int32_t modulated_knob(int32_t knob, int32_t sum);
