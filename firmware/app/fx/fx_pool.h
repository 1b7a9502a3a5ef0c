// The effects' shared delay memory: one pool of 16-bit samples that the reverb takes from its
// start and whose rest is lent to the filter types built on delay lines.
#pragma once

#include <stdint.h>

constexpr int32_t FX_POOL_SAMPLES = 40960;

extern int16_t fx_pool[FX_POOL_SAMPLES];

// A stretch of the pool.
struct PoolPart {
    int16_t* start;
    int32_t length;  // samples
};

// The part of the pool no effect holds: all of it while no effect keeps delay lines there.
PoolPart fx_pool_free_part();
