// Thinning: the ramped parameter lanes reduced to fewer points within a tolerance.
#pragma once

#include <stdint.h>

// Finishes every recording, then keeps of each ramped parameter lane the points the curve needs
// to stay within `tolerance` knob units of every point (a negative tolerance counts as 0).
// The total number of points of all lanes.
int32_t thin_lanes(int32_t tolerance);
