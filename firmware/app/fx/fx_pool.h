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

// Claims the first `samples` of the pool for the reverb (0: no reverb runs).
void fx_pool_reserve(int32_t samples);
// The part of the pool no effect holds: from the end of the reverb's part, all of it while no
// reverb runs.
PoolPart fx_pool_free_part();
// Clears every sample and the reverb's claim (engine start).
void fx_pool_reset();
