// The eight smoothed knobs of the matrix: two cascaded one-pole stages per value, stepped once per
// sub-block, so a knob change that reaches a sounding note glides instead of jumping.
#pragma once

#include <stdint.h>

enum SmoothedKnob : int32_t {
    SMOOTH_CUTOFF, SMOOTH_RES, SMOOTH_DRIVE, SMOOTH_FAT, SMOOTH_A_POS, SMOOTH_B_POS, SMOOTH_A_AMT, SMOOTH_B_AMT,
    SMOOTHED_KNOBS,
};

// Both stages hold Q30 of the value's whole range (a knob's 65535, the cutoff's 2^24).
struct KnobSmoothers {
    int32_t stage1[SMOOTHED_KNOBS];
    int32_t stage2[SMOOTHED_KNOBS];
    bool started;  // false until the first step, which takes the targets directly
};

// The targets of one sub-block: the cutoff in cutoff units (0..2^24), the others knobs 0..65535.
struct SmoothedValues {
    int32_t v[SMOOTHED_KNOBS];
};

// One sub-block: each value moves towards its target with the coefficient
// min(1.0, 0.0704 + 2 |stage1 - stage2|); returns the second stages in the targets' units.
SmoothedValues smoothers_step(KnobSmoothers& s, const SmoothedValues& target);
