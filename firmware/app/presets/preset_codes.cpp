// The two fixed canonical prefix codes of the factory preset streams, read bit by bit.
#include "preset_codes.h"

namespace {

// Decodes a stream of parameter numbers and values from a PresetReader, whose bit position moves
// on with each read. Both tables go through one canonical decoder, and the symbol found decides
// whether raw bits follow it. Calls must therefore alternate in the order the stream was written,
// since nothing in it marks where a pair starts.
constexpr int32_t kMaxCodeBits = 15;
constexpr int32_t kRawParamBits = 9;
constexpr int32_t kGammaBase = 64;     // value symbols from here are numbers, not common values
constexpr int32_t kGammaLengths = 17;  // k = (t - 64) mod 17
constexpr int32_t kLastWholeUnits = 80;

struct PrefixCode {
    uint8_t counts[kMaxCodeBits];  // codes of each length 1..15
    const uint8_t* symbols;        // in code order
};

const uint8_t kParamSymbols[] = {1, 2, 3, 0, 4, 5, 6, 7, 9, 10, 16, 8, 11, 13, 12, 14, 15, 18, 19, 21, 22, 23, 24, 17, 20};
const PrefixCode kParamCode = {{1, 0, 2, 1, 1, 6, 3, 9, 2, 0, 0, 0, 0, 0, 0}, kParamSymbols};

const uint8_t kValueSymbols[] = {
    0,  1,  94, 95, 2,  3,  4,  93, 96, 5,  6,  7,  8,  9,  10, 11, 92, 12, 13, 14, 15, 16,
    17, 18, 19, 20, 21, 22, 23, 71, 72, 91, 24, 25, 26, 27, 28, 29, 30, 31, 87, 88, 90, 32,
    33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 51, 70, 86, 89, 97, 48, 49,
    50, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 68, 67, 69, 85, 84, 73, 83,
};
const PrefixCode kValueCode = {{0, 0, 4, 0, 5, 8, 15, 11, 21, 16, 3, 1, 2, 0, 0}, kValueSymbols};

const int32_t kCommon[64] = {
    0,    100,  200,  900,  10000, 6660, 300,  400,  1000, 600,  500,  4995,  1700, 1400, 800,  1800,
    1300, 2287, 700,  1200, 5000,  1100, 1500, 2800, 1900, -100, 7500, 2000,  4000, 6500, 2100, 3200,
    5600, 6600, 2200, 3300, 6800,  5200, 4700, 2500, -200, 5088, 8660, 6700,  1565, 1256, 6300, -10000,
    6900, 2149, 2400, 1600, 6200,  7000, 2300, 3070, 3816, 3500, 1842, 3000,  44,   1875, 7100, 5500,
};

int32_t read_bit(PresetReader* r) {
    // At the end the position stays put and ran_out stays set, so callers can test it once after
    // several reads.
    if (r->bit >= r->bytes * 8) {
        r->ran_out = true;
        return 0;
    }
    const int32_t b = r->data[r->bit >> 3] >> (7 - (r->bit & 7)) & 1;
    ++r->bit;
    return b;
}

int32_t read_bits(PresetReader* r, int32_t n) {
    int32_t v = 0;
    for (int32_t i = 0; i < n; ++i) v = v << 1 | read_bit(r);
    return v;
}

// The symbol of the next code, or -1 when no code ends within 15 bits.
int32_t read_symbol(PresetReader* r, const PrefixCode& code) {
    // value holds the bits so far, first the lowest code of the current length, and index the
    // symbols belonging to shorter codes.
    int32_t value = 0, first = 0, index = 0;
    for (int32_t length = 0; length < kMaxCodeBits; ++length) {
        value = value << 1 | read_bit(r);
        const int32_t count = code.counts[length];
        // In kParamCode, bits 1100 reach length 4 with first 12 and index 3, giving symbol 0, the
        // escape.
        if (value - first < count) return code.symbols[index + value - first];
        index += count;
        first = (first + count) << 1;
    }
    return -1;
}

}  // namespace

PresetReader preset_reader(const uint8_t* data, int32_t bytes, int32_t byte_offset) {
    // An offset equal to the size is accepted here; the first read then sets ran_out.
    return {data, bytes, byte_offset * 8, byte_offset > bytes};
}

int32_t read_preset_param(PresetReader* r, int32_t previous) {
    const int32_t s = read_symbol(r, kParamCode);
    // Steps are at least 1, so symbol 0 is free to serve as the escape, the way to reach a lower
    // number or a distant one.
    return s > 0 ? previous + s : read_bits(r, kRawParamBits);
}

int32_t read_preset_value(PresetReader* r) {
    const int32_t t = read_symbol(r, kValueCode);
    if (t < 0) return 0;
    if (t < kGammaBase) return kCommon[t];
    const int32_t k = (t - kGammaBase) % kGammaLengths;
    // k is the bit length of u; its leading 1 is implied, so only k - 1 bits are read.
    const uint32_t u = k == 0 ? 0u : (1u << (k - 1)) + uint32_t(read_bits(r, k - 1));
    // Undoes the zigzag: even u gives u / 2, odd u a negative. With k = 3 and bits 01, u is 5 and
    // v is -3.
    const int32_t v = int32_t(u >> 1) ^ -int32_t(u & 1);
    // Symbols 64 to 80 count whole units and later ones hundredths, so that -3 returns -300 for
    // symbol 67 but -3 for symbol 84.
    return t <= kLastWholeUnits ? v * 100 : v;
}
