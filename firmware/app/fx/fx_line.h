// The effects' 16-bit delay-line samples: a Q24 value stored as x >> 11 and read back x 2^11,
// and the circular lines the reverb keeps in the pool.
#pragma once

#include <stdint.h>

#include "bytes.h"

// A block whose input samples all lie within this (Q24) is quiet: lines then round toward zero.
constexpr int32_t FX_QUIET_INPUT = 2047;

// A Q24 value as a line sample: rounded to nearest and saturated; toward zero for small values
// (within +-65,535) when `toward_zero`, so that a tail dies to exact zero.
inline int16_t fx_line_store(int32_t x, bool toward_zero) {
    int32_t v;
    if (toward_zero && x <= 65535 && x >= -65535) v = x >= 0 ? x >> 11 : -((-x) >> 11);
    else v = int32_t((int64_t(x) + 1024) >> 11);
    return int16_t(clamp_i32(v, -32768, 32767));
}

inline int32_t fx_line_load(int16_t s) { return int32_t(s) * 2048; }

// Whether every sample of the block lies within FX_QUIET_INPUT; `right` may be null.
inline bool fx_quiet_block(const int32_t* left, const int32_t* right, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) {
        if (left[i] > FX_QUIET_INPUT || left[i] < -FX_QUIET_INPUT) return false;
        if (right && (right[i] > FX_QUIET_INPUT || right[i] < -FX_QUIET_INPUT)) return false;
    }
    return true;
}

// A circular line in the pool: `length` samples from `data`, the next write at `pos`.
struct PoolLine {
    int16_t* data;
    int32_t length;
    int32_t pos;
};

// The sample written `delay` (1..length) writes ago, as Q24; read before the next write.
inline int32_t pool_line_tap(const PoolLine& l, int32_t delay) {
    int32_t i = l.pos - delay;
    if (i < 0) i += l.length;
    return fx_line_load(l.data[i]);
}

inline void pool_line_push(PoolLine& l, int32_t x, bool toward_zero) {
    l.data[l.pos] = fx_line_store(x, toward_zero);
    if (++l.pos == l.length) l.pos = 0;
}

// Runs `body(from, to, first, count)` over `frames` reads `delay` (1..length) writes back and
// writes, cut where the read or the write position wraps, so that each run is a plain loop:
// from[i] is the sample read and to[i] the one written for frame first + i. The line's position
// moves on by `frames`.
template <class Body>
void pool_line_runs(PoolLine& l, int32_t delay, int32_t frames, Body body) {
    int32_t w = l.pos, r = l.pos - delay;
    if (r < 0) r += l.length;
    for (int32_t done = 0; done < frames;) {
        int32_t run = frames - done;
        if (run > l.length - w) run = l.length - w;
        if (run > l.length - r) run = l.length - r;
        body(l.data + r, l.data + w, done, run);
        done += run;
        w += run;
        r += run;
        if (w == l.length) w = 0;
        if (r == l.length) r = 0;
    }
    l.pos = w;
}
