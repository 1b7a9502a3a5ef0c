// Loading a factory preset: the default sound, then the preset's settings through the plain-value
// path with its after-write rules.
#pragma once

#include <stdint.h>

// Replaces the patch by the default sound with `count` pairs of the stream at byte `offset` of
// `data` applied in order. Pairs that name a global setting (tempo, click, device settings) are
// passed over: a sound never changes them. Every parameter is marked and the generation advances.
void preset_apply_stream(const uint8_t* data, int32_t bytes, int32_t offset, int32_t count);

// Loads factory preset i; numbers outside 0..99 do nothing.
void preset_load(int32_t i);
