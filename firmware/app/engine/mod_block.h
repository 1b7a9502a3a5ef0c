// What the modulation reckoning hands the rest of a block: per 16-frame sub-block, the
// oscillators' input, the filter's values and the AMP gain.
#pragma once

#include <stdint.h>

#include "fixed.h"
#include "osc/WarpOscillator.h"

constexpr int32_t SUB_BLOCKS = MAX_BLOCK / SUB_BLOCK;

// The voice filter's values of one sub-block.
struct FilterFrame {
    int32_t cutoff;         // cutoff units, smoothed and modulated; key tracking and ENV2 not added
    int32_t resonance;      // knob values 0..65535, with their modulation
    int32_t drive;
    int32_t fat;
    int32_t mix;
    int32_t stereo_offset;  // cutoff units the left is lowered and the right raised by; 0 when mono
    int32_t env2_q30;       // ENV2's level at the start of the sub-block
};

struct ModSubBlock {
    OscFrameInput osc;  // the table fades are set by the render loop
    FilterFrame filter;
    int32_t amp_q16;    // AMP gain 0..2.0 (Q16); ONE_Q16 when AMP is not modulated
};

struct ModBlock {
    int32_t sub_blocks;  // of the block last reckoned
    ModSubBlock sub[SUB_BLOCKS];
    bool amp_modulated;
    bool filter_stereo;  // the filter has a stereo offset (the voices are then stereo too)
};
