// The three-band upward and downward compressor (OTT): Linkwitz-Riley crossovers at 128 Hz and
// 2.5 kHz, a power detector per band, gains updated every fourth frame and ramped in between.
#pragma once

#include <stdint.h>

#include "dc_tracker.h"
#include "dyn_mix.h"

constexpr int32_t OTT_BANDS = 3;  // low, mid, high

// A trapezoidal state-variable section's coefficients (Q30): g = tan(pi f / rate), and
// 1 / (1 + sqrt2 g + g^2).
struct OttCrossover {
    int32_t g, normaliser;
};

struct OttChannel {
    int32_t z[6][2];  // six sections of two memories
    DcTracker dc;
};

// The five values that glide across a block after a change: three thresholds, two slopes.
struct OttShape {
    int32_t down_db[OTT_BANDS];  // downward thresholds, Q16 dB
    int32_t down_slope, up_slope;  // Q16
};

struct OttComp {
    OttShape now, target, step;
    OttCrossover low_x, high_x;
    OttChannel ch[2];
    int64_t power[OTT_BANDS];     // smoothed band power (Q32 of full scale squared)
    int64_t bound[OTT_BANDS];     // a power above it forces an update at once
    int32_t held[OTT_BANDS];      // held level, log2 of the amplitude in Q16
    int32_t release[OTT_BANDS];   // fall of the held level per sample, Q16 log2
    int32_t gain[OTT_BANDS];      // Q24 gains in use
    int32_t gain_step[OTT_BANDS];
    int32_t counter;              // frames since the last update
    DynMix mix;
    int32_t output_gain;          // Q30, applied as G d >> 28
    int32_t level_db[OTT_BANDS], gain_db[OTT_BANDS];  // the last update's, for the meters
};

// Upward thresholds lie this far below the downward ones, per band (Q16 dB).
extern const int32_t OTT_UPWARD_OFFSET_DB[OTT_BANDS];

void ott_setup(OttComp& c, const uint8_t* image, bool fresh);
// The downward thresholds' targets alone (the meters show them whichever compressor runs).
void ott_aim_thresholds(OttComp& c, const uint8_t* image);
void ott_process(OttComp& c, int32_t* left, int32_t* right, int32_t frames);
inline void ott_copy_left_to_right(OttComp& c) { c.ch[1] = c.ch[0]; }
