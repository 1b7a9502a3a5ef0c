// Which effect a matrix destination belongs to and whether that effect runs.
#include "fx_switch.h"

#include "bytes.h"
#include "param_table.h"

namespace {

const int32_t kSlotParams[FX_SLOTS] = {FX_SLOT1, FX_SLOT2, FX_SLOT3, FX_SLOT4, FX_SLOT5, FX_SLOT6, FX_SLOT7};

uint8_t byte_of(const uint8_t* image, int32_t p) { return image[param_offset(p)]; }

}  // namespace

int32_t fx_slot_param(int32_t s) { return uint32_t(s) < uint32_t(FX_SLOTS) ? kSlotParams[s] : -1; }

int32_t fx_slot_of_param(int32_t p) {
    for (int32_t s = 0; s < FX_SLOTS; ++s)
        if (kSlotParams[s] == p) return s;
    return -1;
}

bool fx_is_on(const uint8_t* image, int32_t type) {
    switch (type) {
        case FX_HYPER: return byte_of(image, HYPER_ON) != 0;
        case FX_DISTORTION: return byte_of(image, DIST_MODE) >= 1 && byte_of(image, DIST_MODE) <= 15;
        case FX_FLANGER: return byte_of(image, FLANGER_ON) != 0;
        case FX_PHASER: return byte_of(image, PHASER_ON) != 0;
        case FX_CHORUS: return byte_of(image, CHORUS_ON) != 0;
        case FX_DELAY: return byte_of(image, DELAY_MODE) >= 1 && byte_of(image, DELAY_MODE) <= 3;
        case FX_COMPRESSOR: return byte_of(image, OTT_ON) != 0;
        case FX_REVERB: return byte_of(image, REVERB_MODE) >= 1 && byte_of(image, REVERB_MODE) <= 2;
        case FX_EQ: return byte_of(image, EQ_ON) != 0;
        case FX_FILTER: {
            uint32_t mode = get_u16(image + param_offset(FXF_MODE));
            return mode >= 1 && mode <= 76;
        }
        default: return false;
    }
}

int32_t fx_dest_type(int32_t dest) {
    if (dest >= 17 && dest <= 21) return FX_HYPER;
    if (dest >= 22 && dest <= 24) return FX_DISTORTION;
    if (dest >= 25 && dest <= 28) return FX_FLANGER;
    if (dest >= 29 && dest <= 33) return FX_PHASER;
    if (dest >= 34 && dest <= 37) return FX_CHORUS;
    if (dest >= 38 && dest <= 40) return FX_DELAY;
    if (dest >= 41 && dest <= 43) return FX_COMPRESSOR;
    if (dest >= 44 && dest <= 47) return FX_REVERB;
    if (dest >= 48 && dest <= 51) return FX_EQ;
    if ((dest >= 52 && dest <= 55) || dest == 73 || dest == 94) return FX_FILTER;
    return FX_EMPTY;
}

bool fx_dest_ready(const uint8_t* image, int32_t dest) {
    if (uint32_t(dest) >= 102u) return false;
    int32_t type = fx_dest_type(dest);
    if (type == FX_EMPTY) return true;
    for (int32_t s = 0; s < FX_SLOTS; ++s)
        if (byte_of(image, kSlotParams[s]) == type) return fx_is_on(image, type);
    return false;
}
