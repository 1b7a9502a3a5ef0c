// The hall reverb: two cross-fed chains of three modulated all-passes and a long delay, with
// shelving filters at their inputs and a loop gain set by the decay time.
#pragma once

#include <stdint.h>

#include "fx_line.h"
#include "fx_stereo_mix.h"

constexpr int32_t HALL_LINES = 8;  // pool order A1, B1, A2, B2, A3, B3, A4, B4 (A left, B right)
constexpr int32_t HALL_POOL_SAMPLES = 40752;

// A trapezoidal state-variable shelf: g (Q24), normaliser (Q30), and the input, band-pass and
// low-pass mix (Q24).
struct HallShelf {
    int32_t g_q24, norm_q30;
    int32_t c0_q24, c1_q24, c2_q24;
};

struct HallState {
    PoolLine line[HALL_LINES];
    int32_t delay_q16[HALL_LINES];   // gliding read delays
    int32_t target_q16[HALL_LINES];
    int32_t interp_prev[6];          // the all-pass interpolators of the three stages
    int32_t decay_q24;               // log2 of the loop gain per sample (negative)
    uint32_t phase, rate;            // modulation
    int32_t depth_q16;
    HallShelf high, low;
    int32_t high_memory[2][2], low_memory[2][2];
    int32_t loop_out[2];             // A4's last output (to the right chain), B4's (to the left)
};

// Lays the lines out from the start of `pool` and clears them and every memory.
void hall_layout(HallState& h, int16_t* pool);
// Targets and coefficients from SIZE, DECAY, LOW CUT, HIGH CUT, WIDTH and SPIN; `jump` sets
// the delays to their targets at once.
void hall_setup(HallState& h, const uint8_t* image, bool jump);
void hall_process(HallState& h, FxStereoMix& mix, int32_t* left, int32_t* right, int32_t frames);
