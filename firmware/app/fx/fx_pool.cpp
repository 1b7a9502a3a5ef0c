// The effects' shared delay memory and what of it is free to lend.
#include "fx_pool.h"

int16_t fx_pool[FX_POOL_SAMPLES];

PoolPart fx_pool_free_part() { return PoolPart{fx_pool, FX_POOL_SAMPLES}; }
