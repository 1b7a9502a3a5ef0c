// Reading fields of a patch image by parameter number (the audio path reads its working copy).
#pragma once

#include <stdint.h>

#include "param_table.h"

inline uint32_t patch_u8(const uint8_t* patch, int32_t p) { return patch[param_offset(p)]; }
inline int32_t patch_i8(const uint8_t* patch, int32_t p) { return int8_t(patch[param_offset(p)]); }
inline uint32_t patch_u16(const uint8_t* patch, int32_t p) {
    const uint8_t* b = patch + param_offset(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8;
}
inline int32_t patch_i16(const uint8_t* patch, int32_t p) { return int16_t(patch_u16(patch, p)); }
