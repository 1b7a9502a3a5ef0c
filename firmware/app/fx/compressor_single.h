// The single-band feed-forward compressor: a peak level in dB, an envelope of the overshoot
// with attack and release, a ratio, makeup gain, mix and DC blocker.
#pragma once

#include <stdint.h>

#include "dc_tracker.h"
#include "dyn_mix.h"

struct SingleComp {
    int32_t threshold_db;   // Q16 dB
    int32_t slope;          // Q16: gain dB per dB over the threshold (negative)
    int32_t attack, release;  // Q24 one-pole coefficients
    int32_t makeup;         // Q24
    int32_t envelope_db;    // Q16 dB over the threshold, smoothed
    DcTracker dc[2];
    DynMix mix;
    int32_t level_db, gain_db;  // the last frame's, for the meters
};

void single_comp_setup(SingleComp& c, const uint8_t* image, bool fresh);
void single_comp_process(SingleComp& c, int32_t* left, int32_t* right, int32_t frames);
inline void single_comp_copy_left_to_right(SingleComp& c) { c.dc[1] = c.dc[0]; }
