// The sixteen matrix slots as byte blocks of the edited patch, and their parameter numbers.
#include "matrix_slots.h"

#include "edit_state.h"
#include "param_table.h"
#include "patch_read.h"

namespace {


const int16_t kSlotParams[MATRIX_SLOTS][MATRIX_SLOT_PARAMS] = {
    {M1_SRC, M1_DEST, M1_AMT, M1_BIP, M1_AUX, M1_AUX_MODE, M1_CURVE, M1_AUX_CURVE},
    {M2_SRC, M2_DEST, M2_AMT, M2_BIP, M2_AUX, M2_AUX_MODE, M2_CURVE, M2_AUX_CURVE},
    {M3_SRC, M3_DEST, M3_AMT, M3_BIP, M3_AUX, M3_AUX_MODE, M3_CURVE, M3_AUX_CURVE},
    {M4_SRC, M4_DEST, M4_AMT, M4_BIP, M4_AUX, M4_AUX_MODE, M4_CURVE, M4_AUX_CURVE},
    {M5_SRC, M5_DEST, M5_AMT, M5_BIP, M5_AUX, M5_AUX_MODE, M5_CURVE, M5_AUX_CURVE},
    {M6_SRC, M6_DEST, M6_AMT, M6_BIP, M6_AUX, M6_AUX_MODE, M6_CURVE, M6_AUX_CURVE},
    {M7_SRC, M7_DEST, M7_AMT, M7_BIP, M7_AUX, M7_AUX_MODE, M7_CURVE, M7_AUX_CURVE},
    {M8_SRC, M8_DEST, M8_AMT, M8_BIP, M8_AUX, M8_AUX_MODE, M8_CURVE, M8_AUX_CURVE},
    {M9_SRC, M9_DEST, M9_AMT, M9_BIP, M9_AUX, M9_AUX_MODE, M9_CURVE, M9_AUX_CURVE},
    {M10_SRC, M10_DEST, M10_AMT, M10_BIP, M10_AUX, M10_AUX_MODE, M10_CURVE, M10_AUX_CURVE},
    {M11_SRC, M11_DEST, M11_AMT, M11_BIP, M11_AUX, M11_AUX_MODE, M11_CURVE, M11_AUX_CURVE},
    {M12_SRC, M12_DEST, M12_AMT, M12_BIP, M12_AUX, M12_AUX_MODE, M12_CURVE, M12_AUX_CURVE},
    {M13_SRC, M13_DEST, M13_AMT, M13_BIP, M13_AUX, M13_AUX_MODE, M13_CURVE, M13_AUX_CURVE},
    {M14_SRC, M14_DEST, M14_AMT, M14_BIP, M14_AUX, M14_AUX_MODE, M14_CURVE, M14_AUX_CURVE},
    {M15_SRC, M15_DEST, M15_AMT, M15_BIP, M15_AUX, M15_AUX_MODE, M15_CURVE, M15_AUX_CURVE},
    {M16_SRC, M16_DEST, M16_AMT, M16_BIP, M16_AUX, M16_AUX_MODE, M16_CURVE, M16_AUX_CURVE},
};

}  // namespace

int32_t matrix_slot_offset(int32_t s) { return OFFSET_M1_SRC + MATRIX_SLOT_BYTES * s; }

uint8_t* matrix_slot_bytes(int32_t s) { return edit().image + matrix_slot_offset(s); }

int32_t matrix_slot_param(int32_t s, int32_t k) { return kSlotParams[s][k]; }

bool matrix_slot_targets(const uint8_t* image, int32_t dest) {
    for (int32_t s = 0; s < MATRIX_SLOTS; ++s) {
        const uint32_t source = patch_u8(image, kSlotParams[s][0]);
        if (int32_t(patch_u8(image, kSlotParams[s][1])) == dest && source >= 1 && source < uint32_t(SOURCE_COUNT_MPE) &&
            patch_i16(image, kSlotParams[s][2]) != 0)
            return true;
    }
    return false;
}

void mark_matrix_slot(int32_t s) {
    for (int32_t k = 0; k < MATRIX_SLOT_PARAMS; ++k) mark_changed(kSlotParams[s][k]);
}
