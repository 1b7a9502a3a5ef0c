// The plate reverb: ten damped combs and twelve all-passes after a pre-delay, an input
// all-pass and band-limiting sections, with a stereo width.
#pragma once

#include <stdint.h>

#include "fx_line.h"
#include "fx_stereo_mix.h"

constexpr int32_t PLATE_COMBS = 10;      // five per channel, left and right alternating
constexpr int32_t PLATE_ALLPASSES = 12;  // six per channel, left and right alternating
constexpr int32_t PLATE_POOL_SAMPLES = 29509;  // every line but the pre-delay

// Two first-order sections in series (x and y of each section's last sample).
struct PlateSections {
    int32_t x_prev[2];
    int32_t y_prev[2];
};

struct PlateState {
    PoolLine comb[PLATE_COMBS];
    PoolLine allpass[PLATE_ALLPASSES];
    PoolLine input;
    PoolLine predelay;               // length 0: no pre-delay
    int32_t comb_used[PLATE_COMBS];  // the part of each comb in use, by SIZE
    int32_t comb_memory[PLATE_COMBS];
    int32_t feedback_q30;
    int32_t damping_q30;
    int32_t lowpass_half_q30, lowpass_minus_one_q30;    // c / 2 and c - 1 of HIGH CUT's sections
    int32_t highpass_half_q30, highpass_minus_one_q30;  // the same for LOW CUT's
    PlateSections lowpass, highpass;
    int32_t width_a_q30, width_b_q30;
    int32_t predelay_samples;
    int32_t quiet_frames;            // frames of consecutive quiet blocks
};

// Lays the lines out from the start of `pool` and clears them and every memory.
void plate_layout(PlateState& p, int16_t* pool);
// Coefficients from SIZE, DAMP, LOW CUT, HIGH CUT, WIDTH and the pre-delay (the DECAY knob);
// a pre-delay line whose length changes is cleared.
void plate_setup(PlateState& p, const uint8_t* image);
// The pool samples the plate uses, the pre-delay line included.
int32_t plate_pool_samples(const PlateState& p);
void plate_process(PlateState& p, FxStereoMix& mix, int32_t* left, int32_t* right, int32_t frames);
