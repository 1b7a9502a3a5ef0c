// Catmull-Rom segments of the frames the oscillators read, kept per oscillator and level while
// the frame pair, the blend and the slot's samples stay the same: a held note builds them once.
#pragma once

#include <stdint.h>

#include "osc/table_read.h"

// The segments for r, set up for oscillator osc (0, 1) on a slot of generation generation, or
// null when reading the samples costs less. Missing segments are built when this sub-block's
// reads (samples times unison voices) repay the building at once, or when the same frame (pair)
// is asked for twice in a row.
const CubicSegment* segment_cache_find(int32_t osc, const TableRead& r, uint32_t generation, int32_t reads);
