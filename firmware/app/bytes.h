// Byte-block helpers for the engine (of a C library it needs only the fill the compiler emits).
#pragma once

#include <stdint.h>

inline void copy_bytes(uint8_t* to, const uint8_t* from, int32_t n) {
    for (int32_t i = 0; i < n; ++i) to[i] = from[i];
}

// The compiler's own fill (a memset, or the wasm build's bulk-memory fill): resets clear hundreds
// of kilobytes of delay lines, which a byte loop under coverage instrumentation makes slow.
inline void fill_bytes(uint8_t* to, uint8_t value, int32_t n) {
    if (n > 0) __builtin_memset(to, value, static_cast<unsigned long>(n));
}

inline bool bytes_equal(const uint8_t* a, const uint8_t* b, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Little-endian 16- and 32-bit fields, as every stored block keeps them.
inline uint32_t get_u16(const uint8_t* b) { return uint32_t(b[0]) | uint32_t(b[1]) << 8; }
inline void put_u16(uint8_t* b, uint32_t v) { b[0] = uint8_t(v); b[1] = uint8_t(v >> 8); }
inline uint32_t get_u32(const uint8_t* b) { return get_u16(b) | get_u16(b + 2) << 16; }
inline void put_u32(uint8_t* b, uint32_t v) { put_u16(b, v); put_u16(b + 2, v >> 16); }

inline int32_t clamp_i32(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
inline int64_t clamp_i64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }
