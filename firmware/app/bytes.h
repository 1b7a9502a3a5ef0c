// Byte-block helpers for the engine (it links no C library).
#pragma once

#include <stdint.h>

inline void copy_bytes(uint8_t* to, const uint8_t* from, int32_t n) {
    for (int32_t i = 0; i < n; ++i) to[i] = from[i];
}

inline void fill_bytes(uint8_t* to, uint8_t value, int32_t n) {
    for (int32_t i = 0; i < n; ++i) to[i] = value;
}

inline bool bytes_equal(const uint8_t* a, const uint8_t* b, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

inline int32_t clamp_i32(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
inline int64_t clamp_i64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }
