// A bounded byte reader and a counting byte writer with varints: unsigned little-endian base 128,
// 7 bits a byte, low group first, at most 5 bytes and 32 bits; zigzag maps signed to unsigned.
#pragma once

#include <stdint.h>

struct ByteReader {
    const uint8_t* bytes;
    int32_t size;
    int32_t at;
    bool damaged;  // a read ran past the end or met a varint beyond 5 bytes or 32 bits

    uint32_t byte() {
        if (at >= size) {
            damaged = true;
            return 0;
        }
        return bytes[at++];
    }

    uint32_t varint() {
        uint32_t v = 0;
        for (int32_t i = 0; i < 5; ++i) {
            uint32_t b = byte();
            if (i == 4 && b > 0x0f) break;
            v |= (b & 0x7fu) << (7 * i);
            if ((b & 0x80u) == 0) return v;
        }
        damaged = true;
        return 0;
    }
};

// Writes up to `room` bytes and counts every byte given, so a count above room tells that the
// bytes did not fit.
struct ByteWriter {
    uint8_t* bytes;
    int32_t room;
    int32_t count;

    void byte(uint32_t b) {
        if (count < room) bytes[count] = uint8_t(b);
        ++count;
    }

    void varint(uint32_t v) {
        while (v >= 0x80u) {
            byte(v | 0x80u);
            v >>= 7;
        }
        byte(v);
    }
};

inline uint32_t zigzag(int32_t d) { return (uint32_t(d) << 1) ^ uint32_t(d >> 31); }
inline int64_t unzigzag(uint32_t z) { return (z & 1u) ? -int64_t(z >> 1) - 1 : int64_t(z >> 1); }
