// The sixteen matrix slots as byte blocks of the edited patch, and their parameter numbers.
#pragma once

#include <stdint.h>

constexpr int32_t MATRIX_SLOTS = 16;
constexpr int32_t MATRIX_SLOT_BYTES = 10;
constexpr int32_t MATRIX_SLOT_PARAMS = 8;

// Byte offsets inside a slot.
enum SlotByte : uint8_t {
    SLOT_SOURCE = 0, SLOT_DEST = 1, SLOT_AMOUNT = 2, SLOT_BIPOLAR = 4, SLOT_AUX = 5,
    SLOT_AUX_MODE = 6, SLOT_CURVE = 7, SLOT_AUX_CURVE = 8,
};

// The edit patch's bytes of slot s (0..15).
uint8_t* matrix_slot_bytes(int32_t s);
// Offset of slot s in the patch image.
int32_t matrix_slot_offset(int32_t s);
// Parameter k (SRC, DEST, AMT, BIP, AUX, AUX_MODE, CURVE, AUX_CURVE) of slot s.
int32_t matrix_slot_param(int32_t s, int32_t k);
// Whether some slot of a patch image with a source (any but "-") and a non-zero amount targets
// destination `dest`.
bool matrix_slot_targets(const uint8_t* image, int32_t dest);
// Marks the eight parameters of slot s.
void mark_matrix_slot(int32_t s);
