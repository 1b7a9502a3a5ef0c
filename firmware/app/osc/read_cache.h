// The oscillators' table reads, kept per oscillator and level while the slot's samples and the
// WT POS stay the same: the frame pair, its merged edges and, once they pay, the Catmull-Rom
// segments. Held notes and the voices of a chord set their reads up once.
#pragma once

#include <stdint.h>

#include "osc/table_read.h"

// The read of slot at WT POS pos (0..65535) for effective rate rate, as table_read_setup gives
// it, for oscillator osc (0, 1). Its segments are built when this sub-block's reads (samples
// times unison voices) repay the building at once, or when the same read is asked for again.
// The result stays valid until the next call for the same oscillator. *stamp receives a value
// that read_cache_unchanged compares against.
const TableRead& read_cache_find(int32_t osc, const TableSlotView& slot, int32_t pos, uint64_t rate, int32_t reads,
                                 uint32_t* stamp);

// Whether the read that gave stamp (oscillator osc, level) is still what the cache holds,
// segments included: a copy of it is then still good.
bool read_cache_unchanged(int32_t osc, int32_t level, uint32_t stamp);
// Whether the segments of the read that gave stamp are still in place: it is the read the cache
// holds, or the one it held before (whose segments stay until the next new read).
bool read_cache_keeps_segments(int32_t osc, int32_t level, uint32_t stamp);
// Empties every entry. Stamps go on counting, so a stamp kept from before never matches again.
void read_cache_reset();
