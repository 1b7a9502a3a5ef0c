// The filter stage of the render loop: the voice sum on the filter buses divided by the loudest
// amplitude envelope before the one shared filter, and multiplied by it again after.
#pragma once

#include <stdint.h>

constexpr int32_t NORMALISE_FLOOR_Q30 = 1 << 18;  // the smallest level the sum is divided by

// The loudest ENV1 level (Q30) at frame i of a sub-block of frames frames: moving linearly from
// peak_start to peak_end (held in a one-frame sub-block), at least NORMALISE_FLOOR_Q30.
int32_t normalise_level(int32_t peak_start, int32_t peak_end, int32_t i, int32_t frames);

// One sub-block of a filter bus before the filter: each sample limited to +-(g / 8), g the level
// above, and divided by g (x 2^30 / g, rounding towards zero).
void normalise_sub_block(int32_t* bus, int32_t frames, int32_t peak_start, int32_t peak_end);
// The same sub-block after the filter: each sample multiplied by g (Q30, flooring).
void restore_sub_block(int32_t* bus, int32_t frames, int32_t peak_start, int32_t peak_end);
