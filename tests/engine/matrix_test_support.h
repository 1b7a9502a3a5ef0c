// Fixtures for the matrix tests: slots written into a patch image, and the engine's own patch.
#pragma once

#include <cstdint>
#include <vector>

#include "bytes.h"
#include "synth/edit_state.h"
#include "synth/matrix_slots.h"
#include "synth/param_table.h"

namespace matrix_test {

// One slot as the patch holds it.
struct Slot {
    uint8_t source = 0, dest = 0;
    int16_t amount = 0;
    bool bipolar = false;
    uint8_t aux = 0, aux_mode = 0;
    int8_t curve = 0, aux_curve = 0;
};

inline void put_slot(uint8_t* image, int32_t s, const Slot& slot) {
    uint8_t* b = image + matrix_slot_offset(s);
    fill_bytes(b, 0, MATRIX_SLOT_BYTES);
    b[SLOT_SOURCE] = slot.source;
    b[SLOT_DEST] = slot.dest;
    put_u16(b + SLOT_AMOUNT, uint16_t(slot.amount));
    b[SLOT_BIPOLAR] = slot.bipolar;
    b[SLOT_AUX] = slot.aux;
    b[SLOT_AUX_MODE] = slot.aux_mode;
    b[SLOT_CURVE] = uint8_t(slot.curve);
    b[SLOT_AUX_CURVE] = uint8_t(slot.aux_curve);
}

// The default patch image with the given slots.
inline std::vector<uint8_t> patch_with(const std::vector<Slot>& slots) {
    std::vector<uint8_t> image(default_image(), default_image() + PATCH_BYTES);
    for (size_t s = 0; s < slots.size(); ++s) put_slot(image.data(), int32_t(s), slots[s]);
    return image;
}

// A 16-bit field of a patch image by parameter.
inline void put_knob(uint8_t* image, int32_t p, int32_t v) { put_u16(image + param_offset(p), uint32_t(v)); }

// Writes slots into the edited patch (the engine plays it after sw_publish).
inline void edit_slots(const std::vector<Slot>& slots) {
    for (size_t s = 0; s < slots.size(); ++s) put_slot(edit().image, int32_t(s), slots[s]);
}

}  // namespace matrix_test
