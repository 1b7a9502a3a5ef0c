// The picture of an oscillator's cycle: one frame of its table through its warp.
#pragma once

#include <stdint.h>

#include "osc/WarpOscillator.h"

// One cycle (OSC_CYCLE samples, Q15) of oscillator o's table, as the snapshot names it, at WT
// POS position and warp amount knob amount (both clamped to 0..65535) through the edit patch's
// warp mode. Zeros while o's slot does not hold that table (a table still loading draws flat)
// and for an unknown o. Refreshes the snapshot first. Returns a static buffer.
const int16_t* osc_preview_at(int32_t o, int32_t position, int32_t amount);
// The same at the live position and the live warp amount: the AMOUNT knob plus its matrix sum.
const int16_t* osc_preview(int32_t o);
