// The two fixed canonical prefix codes of the factory preset streams, read bit by bit.
#pragma once

#include <stdint.h>

// A bit stream over a block, most significant bit of each byte first. Reading past the block
// gives 0 bits and sets ran_out.
struct PresetReader {
    const uint8_t* data;
    int32_t bytes;
    int32_t bit;  // position in bits from the block start
    bool ran_out;
};

PresetReader preset_reader(const uint8_t* data, int32_t bytes, int32_t byte_offset);

// The next parameter number: previous + a coded step, or 9 raw bits after the escape.
int32_t read_preset_param(PresetReader* r, int32_t previous);
// The next plain value x100: a common value, or a zig-zag Elias-gamma number (whole units or
// hundredths).
int32_t read_preset_value(PresetReader* r);
