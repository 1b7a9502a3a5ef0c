// The shared pool of points: each lane's points lie contiguously, in lane order, sorted by
// strictly increasing tick. Every change here advances the lanes version.
#pragma once

#include <stdint.h>

#include "seq_state.h"

SeqPoint* lane_points(const Lane& l);
int32_t pool_free();
// The number of the lane's points whose tick is below t.
int32_t points_below(const Lane& l, int32_t t);
// Sets the value of the point at tick, or inserts one there; the point's index, or -1 when the
// pool is full.
int32_t put_point(Lane& l, int32_t tick, int32_t value);
void remove_point(Lane& l, int32_t index);
// Keeps the lane's first n points and removes the rest.
void keep_first_points(Lane& l, int32_t n);
// Opens room for n points at index (moving the rest of the pool up); false when it has no room.
bool open_points(Lane& l, int32_t index, int32_t n);
// Removes the points whose ticks lie in a..b, inclusive.
void erase_ticks(Lane& l, int32_t a, int32_t b);
// Removes the points from the lane tick of `from` to that of `to` (absolute ticks less than a
// loop apart), split in two at the loop's end when the span wraps.
void erase_span(Lane& l, int64_t from, int64_t to);
