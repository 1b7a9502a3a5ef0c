// Stock drawn LFO shapes, and the helpers that keep a drawn-shape field canonical.
#include "lfo/stock_shapes.h"

#include "lfo/stock_shapes.inc"

static_assert(sizeof(kStockShapeOffsets) / sizeof(kStockShapeOffsets[0]) == STOCK_SHAPE_COUNT,
              "stock_shapes.inc holds a different number of shapes");

// Points the count byte stands for: 0 when it is not a valid count.
static int32_t used_points(uint8_t count) {
    return (count >= 2 && count <= DRAWN_SHAPE_MAX_POINTS) ? count : 0;
}

bool stock_shape_load(int32_t index, uint8_t field[DRAWN_SHAPE_BYTES]) {
    if (index < 0 || index >= STOCK_SHAPE_COUNT) return false;
    for (int32_t i = 0; i < DRAWN_SHAPE_BYTES; ++i) field[i] = 0;
    const uint8_t* src = kStockShapeBytes + kStockShapeOffsets[index];
    const int32_t size = 1 + used_points(src[0]) * DRAWN_POINT_BYTES;
    for (int32_t i = 0; i < size; ++i) field[i] = src[i];
    drawn_shape_normalise(field);
    return true;
}

void drawn_shape_normalise(uint8_t field[DRAWN_SHAPE_BYTES]) {
    const int32_t n = used_points(field[0]);
    field[0] = static_cast<uint8_t>(n);
    for (int32_t i = 1 + n * DRAWN_POINT_BYTES; i < DRAWN_SHAPE_BYTES; ++i) field[i] = 0;
}

int32_t drawn_shape_record_size(const uint8_t field[DRAWN_SHAPE_BYTES]) {
    return 1 + used_points(field[0]) * DRAWN_POINT_BYTES;
}
