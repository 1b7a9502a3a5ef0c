// The picture of an LFO's shape as the edit patch sets it.
#pragma once

#include <stdint.h>

constexpr int32_t LFO_WAVE_POINTS = 1024;

// n (clamped to 0..1024) points of LFO k's shape (points, skew or drawn shape of the edit patch;
// no rate, phase offset, random, smoothing or depth) at phases i x 2^32 / n, each the Q24 value
// >> 8 as 0..65535. An unknown k gives n zeros. Returns a static buffer of LFO_WAVE_POINTS.
const uint16_t* lfo_wave(int32_t k, int32_t n);
