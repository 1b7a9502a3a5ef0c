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

// The two filters that borrow what the reverb leaves.
enum PoolBorrower : uint8_t { POOL_VOICE_FILTER, POOL_RACK_FILTER };

// Claims the first `samples` of the pool for the reverb (0: no reverb runs).
void fx_pool_reserve(int32_t samples);
// The part of the pool no effect holds: from the end of the reverb's part, all of it while no
// reverb runs.
PoolPart fx_pool_free_part();
// Says whether a filter runs a type built on delay memory; the parts lent follow at once.
void fx_pool_borrow(PoolBorrower who, bool needs);
// The part lent to a filter: none while it needs none; the whole free part (from the end of the
// reverb's part) while the other one needs none; else its own half of it, the voice filter the
// first and the rack's filter the second, so no sample is ever lent twice.
PoolPart fx_pool_lent_part(PoolBorrower who);
// Clears every sample, the reverb's claim and the borrowers (engine start).
void fx_pool_reset();
