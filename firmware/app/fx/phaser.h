// The phaser: per channel up to 18 stages of two first-order all-pass sections, spread around a
// base frequency that an LFO triangle sweeps upward, with feedback from the last stage; the
// all-pass coefficients are recomputed every 8 samples and ramp in between.
#pragma once

#include <stdint.h>

#include "fx_stereo_mix.h"

constexpr int32_t PHASER_MAX_STAGES = 18;
constexpr int32_t PHASER_UPDATE = 8;  // samples between coefficient updates

struct PhaserChannel {
    int64_t m0[PHASER_MAX_STAGES], m1[PHASER_MAX_STAGES];  // the sections' memories (Q24, with headroom)
    int32_t a[PHASER_MAX_STAGES], a_step[PHASER_MAX_STAGES];  // Q24 coefficients and their ramps
    int32_t last;  // the last stage's previous output
};

struct PhaserState {
    PhaserChannel ch[2];
    int32_t stages;
    int32_t base[PHASER_MAX_STAGES], base_target[PHASER_MAX_STAGES];  // 2 sin(pi f / rate), Q24
    int32_t sweep_q24, sweep_target_q24;  // the triangle's reach: w = base (1 + sweep t)
    uint32_t phase, increment, width;     // the left LFO; the right one is `width` ahead
    int32_t feedback_q24, feedback_target_q24;
    int32_t countdown;  // samples until the next coefficient update
    FxStereoMix mix;
};

void phaser_setup(PhaserState& s, const uint8_t* image, uint64_t tempo_rate_q33, bool fresh);
// Always stereo: both channels are given.
void phaser_process(PhaserState& s, int32_t* left, int32_t* right, int32_t frames);
