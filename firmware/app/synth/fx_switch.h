// Which effect a matrix destination belongs to and whether that effect runs.
#pragma once

#include <stdint.h>

constexpr int32_t FX_SLOTS = 7;
constexpr int32_t FX_TYPE_COUNT = 11;  // 0 EMPTY, 1..10 the effects

enum FxType : uint8_t {
    FX_EMPTY, FX_HYPER, FX_DISTORTION, FX_FLANGER, FX_PHASER, FX_CHORUS, FX_DELAY, FX_COMPRESSOR,
    FX_REVERB, FX_EQ, FX_FILTER,
};

// The parameter number of rack slot s (0..6).
int32_t fx_slot_param(int32_t s);
// The slot index 0..6 of an FX_SLOT parameter, -1 for any other parameter.
int32_t fx_slot_of_param(int32_t p);
// Whether effect `type` is switched on by its own switch in this patch image.
bool fx_is_on(const uint8_t* image, int32_t type);
// The effect type a destination belongs to, FX_EMPTY for destinations of no effect.
int32_t fx_dest_type(int32_t dest);
// A destination is heard when it belongs to no effect, or its effect sits in a slot and is on.
bool fx_dest_ready(const uint8_t* image, int32_t dest);
