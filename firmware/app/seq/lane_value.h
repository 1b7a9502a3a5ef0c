// A lane's value at a position: the curve of a parameter lane, the note height of a note lane.
#pragma once

#include <stdint.h>

#include "seq_state.h"

// The knob value a parameter lane holds at a position in 1/256 tick: ramps run from each point to
// the next, and from the last point across the loop's end back to the first; a stepped lane
// holds each point's value up to the next. 0 for a lane without points.
int32_t parameter_value(const Lane& l, int64_t position);
// The height a note lane draws at a position in 1/256 tick: 0 between notes, else 12000..65535 by
// the note's place between the lane's lowest and highest note (40000 when they are one).
int32_t note_height(Lane& l, int64_t position);
