// Editing lanes: their parameter, length and points, one call at a time. Lane numbers and point
// indices are checked by the callers; ticks, values and moves are checked here.
#pragma once

#include <stdint.h>

#include "seq_state.h"

// Makes the lane a lane of a laneable parameter or a note lane, cleared first; false for
// parameters that cannot have a lane.
bool lane_set(Lane& l, int32_t param);
// Removes every point; the lane becomes empty and lets its note go; its bars stay.
void lane_clear(Lane& l);
// A point at the tick (a new one or the one there) with the value clamped to 0..65535; its index,
// or -1 for an empty or touched lane, a tick outside the loop or a full pool.
int32_t lane_add(Lane& l, int32_t tick, int32_t value);
void lane_point_set(Lane& l, int32_t index, int32_t value);
// Moves a point by delta ticks, kept between its neighbours; its new tick.
int32_t lane_move(Lane& l, int32_t index, int32_t delta);
void lane_delete(Lane& l, int32_t index);
// Bars rounded up to a power of two (1..128); a longer lane repeats its pattern, a shorter one
// loses what lies past its end. False, with the lane unchanged, when the pool cannot take it.
bool lane_set_bars(Lane& l, int32_t bars);
