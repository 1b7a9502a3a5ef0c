// Stock drawn LFO shapes, and the helpers that keep a drawn-shape field canonical.
#pragma once

#include <stdint.h>

// A drawn-shape field: byte 0 the point count n (0 for none, else 2..17), then
// DRAWN_SHAPE_MAX_POINTS points of DRAWN_POINT_BYTES bytes each: x u16 LE
// (0..65535 across the cycle), y u16 LE (0 bottom .. 65535 top), curve u8
// (128 straight). Points beyond the count are zero.
constexpr int32_t DRAWN_SHAPE_MAX_POINTS = 17;
constexpr int32_t DRAWN_POINT_BYTES = 5;
constexpr int32_t DRAWN_SHAPE_BYTES = 1 + DRAWN_SHAPE_MAX_POINTS * DRAWN_POINT_BYTES;  // 86

// Stock shapes 0..52, authored in stock_shapes.txt.
constexpr int32_t STOCK_SHAPE_COUNT = 53;

// Writes stock shape `index` into an 86-byte drawn-shape field (cleared first,
// unused points zero). Returns false for index outside 0..52 (field untouched).
bool stock_shape_load(int32_t index, uint8_t field[DRAWN_SHAPE_BYTES]);

// Brings an 86-byte drawn-shape field to its canonical form: a count of 1 or
// above 17 becomes 0; bytes after the count's points are zeroed.
void drawn_shape_normalise(uint8_t field[DRAWN_SHAPE_BYTES]);

// Bytes a drawn shape occupies in a patch record: 1 + 5n for n in 2..17, else 1.
int32_t drawn_shape_record_size(const uint8_t field[DRAWN_SHAPE_BYTES]);
