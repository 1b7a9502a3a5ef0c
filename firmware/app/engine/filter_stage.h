// The filter stage of the render loop: the voice sum on the filter buses, normalised by the
// loudest amplitude envelope around the one shared filter.
#pragma once

#include <stdint.h>

constexpr int32_t NORMALISE_FLOOR_Q30 = 1 << 18;  // the smallest level the sum is divided by

// The loudest ENV1 level (Q30) at frame i of a sub-block of frames frames: moving linearly from
// peak_start to peak_end (held in a one-frame sub-block), at least NORMALISE_FLOOR_Q30.
int32_t normalise_level(int32_t peak_start, int32_t peak_end, int32_t i, int32_t frames);

// One sub-block of one filter bus through the stage. Each sample is limited to +-(g / 8), g the
// level above, and divided by g (Q30, truncating); the filter runs; each sample is multiplied
// back by g (Q30). The filter passes its input through until it is built.
void filter_stage(int32_t* bus, int32_t frames, int32_t peak_start, int32_t peak_end);
