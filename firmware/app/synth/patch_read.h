// Reading fields of a patch image by parameter number (the audio path reads its working copy).
#pragma once

#include <stdint.h>

#include "bytes.h"
#include "param_table.h"

inline uint32_t patch_u8(const uint8_t* patch, int32_t p) { return patch[param_offset(p)]; }
inline int32_t patch_i8(const uint8_t* patch, int32_t p) { return int8_t(patch[param_offset(p)]); }
inline uint32_t patch_u16(const uint8_t* patch, int32_t p) { return get_u16(patch + param_offset(p)); }
inline int32_t patch_i16(const uint8_t* patch, int32_t p) { return int16_t(patch_u16(patch, p)); }
inline uint32_t patch_u32(const uint8_t* patch, int32_t p) { return get_u32(patch + param_offset(p)); }
