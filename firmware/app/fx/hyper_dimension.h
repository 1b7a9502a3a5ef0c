// The dimension: one mono line of the stereo sum read at four gliding taps whose differences,
// rotated by a slow phase, are added to the left channel and taken from the right.
#pragma once

#include <stdint.h>

constexpr int32_t DIMENSION_LINE_SAMPLES = 8448;
constexpr int32_t DIMENSION_TAPS = 4;

struct DimensionState {
    int16_t line[DIMENSION_LINE_SAMPLES];
    int32_t pos;  // where the next sample is written
    int32_t tap_q16[DIMENSION_TAPS], tap_target_q16[DIMENSION_TAPS];
    uint32_t phase;
    int32_t amount_q24;  // 0: the dimension does not run
};

// From DIM SIZE and DIM MIX; the line is cleared when fresh or when the dimension starts again.
void dimension_setup(DimensionState& d, const uint8_t* image, bool fresh);
// In place, after the unison.
void dimension_process(DimensionState& d, int32_t* left, int32_t* right, int32_t frames);
