// Patch fields the oscillators read, and the small integer helpers their files share.
#pragma once

#include <stdint.h>

#include "bytes.h"

// Byte offsets in the 1104-byte patch image. Oscillator B's fields sit OSC_B_OFFSET after A's.
constexpr int32_t OSC_B_OFFSET = 26;
constexpr int32_t OF_TABLE = 0;    // u16
constexpr int32_t OF_WARP = 2;     // u8 choice 0..27
constexpr int32_t OF_OCT = 3;      // s8 -4..4
constexpr int32_t OF_SEMI = 4;     // s8 -12..12
constexpr int32_t OF_FINE = 5;     // s8 cents -100..100
constexpr int32_t OF_POS = 6;      // u16 WT POS
constexpr int32_t OF_AMT = 8;      // u16 warp amount
constexpr int32_t OF_LEVEL = 10;   // u16
constexpr int32_t OF_UNISON = 12;  // s8 1..8
constexpr int32_t OF_RANGE = 13;   // s8 semitones 0..48
constexpr int32_t OF_DETUNE = 14;  // u16
constexpr int32_t OF_BLEND = 16;   // u16
constexpr int32_t OF_WIDTH = 18;   // u16, 0x8000 centre
constexpr int32_t OF_PAN = 20;     // u16, 0x8000 centre
constexpr int32_t OF_PHASE = 22;   // u16, 0xffff free running
constexpr int32_t OF_RAND = 24;    // u16 phase randomness

constexpr int32_t OF_SUB_SHAPE = 172;    // u8
constexpr int32_t OF_SUB_OCT = 173;      // s8 -4..4
constexpr int32_t OF_SUB_LEVEL = 174;    // u16
constexpr int32_t OF_NOISE_COLOR = 176;  // u8
constexpr int32_t OF_NOISE_LEVEL = 178;  // u16
constexpr int32_t OF_NOISE_PITCH = 180;  // u16, 0x8000 plays one value per sample
constexpr int32_t OF_FILTER_A = 201;     // u8 routing switches: 0 sends the source to the dry bus
constexpr int32_t OF_FILTER_B = 202;
constexpr int32_t OF_FILTER_N = 203;
constexpr int32_t OF_FILTER_S = 204;
constexpr int32_t OF_VOICES = 1076;      // u8 voice-control steps, 1..8 active
constexpr int32_t OF_V1_TUNE = 1077;     // s8 x 8
constexpr int32_t OF_V1_PAN = 1085;      // s8 x 8
constexpr int32_t OF_RAND_TUNE = 1096;   // u16
constexpr int32_t OF_RAND_PAN = 1098;    // u16
constexpr int32_t OF_RAND_VOL = 1100;    // u16

// Fields at byte offset `at` (the patch_read.h readers take a parameter number instead).
inline uint32_t field_u8(const uint8_t* p, int32_t at) { return p[at]; }
inline int32_t field_s8(const uint8_t* p, int32_t at) { return int8_t(p[at]); }
inline uint32_t field_u16(const uint8_t* p, int32_t at) { return get_u16(p + at); }

constexpr int32_t Q24_ONE = 1 << 24;

// Signed and unsigned products shifted right (arithmetic, so truncating towards minus infinity).
inline int32_t mul_shr(int32_t a, int32_t b, int s) { return int32_t((int64_t(a) * b) >> s); }
inline uint32_t mul_shr_u(uint32_t a, uint32_t b, int s) { return uint32_t((uint64_t(a) * b) >> s); }

// A sample (Q15) times a gain (Q15) as Q24: (s g) >> 6, wrapped to 32 bits, in 32-bit steps that
// vectorise. With g = 64 hi + lo the result is s hi + (s lo) >> 6, exact for samples below 2^25
// (the oscillators' stay below 2^22).
struct GainQ24 {
    uint32_t hi;
    int32_t lo;
    explicit GainQ24(int32_t g) : hi(uint32_t(g >> 6)), lo(g & 63) {}
    int32_t operator()(int32_t s) const { return int32_t(uint32_t(s) * hi + uint32_t((s * lo) >> 6)); }
};

// floor(n / d) for d > 0 by shift and subtract, for the few set-up divisions of a 64-bit value
// (the engine links no runtime division helpers).
inline uint64_t udiv64(uint64_t n, uint32_t d) {
    uint64_t q = 0, r = 0;
    for (int i = 63; i >= 0; --i) {
        r = (r << 1) | ((n >> i) & 1);
        if (r >= d) { r -= d; q |= uint64_t{1} << i; }
    }
    return q;
}
