// The distortion's 2x oversampling: a polyphase pair of all-pass branches as the half-band
// interpolator and decimator.
#pragma once

#include <stdint.h>

// Two branches of two first-order all-pass sections; each section keeps its last input and output.
struct Halfband {
    int32_t x1[4], y1[4];  // sections 0, 1 are branch A, 2, 3 branch B
};

// One input sample to two at the doubled rate: branch A's output first, branch B's second.
void halfband_up(Halfband& h, int32_t x, int32_t out[2]);

// Two samples at the doubled rate to one: the second feeds branch A, the first branch B,
// and the output is their mean.
int32_t halfband_down(Halfband& h, int32_t first, int32_t second);
