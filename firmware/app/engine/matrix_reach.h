// How far the matrix can move a knob: the reach the page draws round a modulated knob.
#pragma once

#include <stdint.h>

struct ModReach {
    int32_t lo, hi;  // the knob plus the slots' downward and upward reaches, 0..65535
    int32_t live;    // the knob plus the sum the sound has now, 0..65535
};

// Reach over destination d (1..101) of the slots in image with a source and a non-zero amount,
// for a knob at `knob` whose sum is now live_sum (Q16). False when no slot targets d.
bool matrix_reach(const uint8_t* image, int32_t d, int32_t knob, int32_t live_sum, ModReach& out);
