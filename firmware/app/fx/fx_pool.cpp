// The effects' shared delay memory and what of it is free to lend.
#include "fx_pool.h"

#include "bytes.h"

int16_t fx_pool[FX_POOL_SAMPLES];

namespace {

int32_t g_reserved;   // the reverb's part, from the pool's start
bool g_borrows[2];    // by PoolBorrower

}  // namespace

void fx_pool_reserve(int32_t samples) { g_reserved = clamp_i32(samples, 0, FX_POOL_SAMPLES); }

PoolPart fx_pool_free_part() { return PoolPart{fx_pool + g_reserved, FX_POOL_SAMPLES - g_reserved}; }

void fx_pool_borrow(PoolBorrower who, bool needs) { g_borrows[who] = needs; }

PoolPart fx_pool_lent_part(PoolBorrower who) {
    if (!g_borrows[who]) return PoolPart{nullptr, 0};
    const PoolPart free = fx_pool_free_part();
    if (!g_borrows[1 - who]) return free;
    const int32_t half = free.length / 2;
    return PoolPart{who == POOL_VOICE_FILTER ? free.start : free.start + half, half};
}

void fx_pool_reset() {
    fill_bytes(reinterpret_cast<uint8_t*>(fx_pool), 0, int32_t(sizeof fx_pool));
    g_reserved = 0;
    g_borrows[POOL_VOICE_FILTER] = g_borrows[POOL_RACK_FILTER] = false;
}
