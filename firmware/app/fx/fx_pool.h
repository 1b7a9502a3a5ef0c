// The delay memory the reverb and the filters with delay-memory types share.
#pragma once

#include <stdint.h>

constexpr int32_t FX_POOL_SAMPLES = 40960;

// The pool of 16-bit samples: the reverb owns its start, the filters borrow the rest.
extern int16_t fx_pool[FX_POOL_SAMPLES];

struct FxPoolPart {
    int16_t* data;
    int32_t length;  // samples
};

// Claims the first `samples` of the pool for the reverb (0: no reverb runs).
void fx_pool_reserve(int32_t samples);
// The samples the reverb claims now.
int32_t fx_pool_reserved();
// What the reverb leaves free: the pool from the end of its part (all of it when no reverb runs).
FxPoolPart fx_pool_free();
// Clears every sample and the claim (engine start).
void fx_pool_reset();
