// The one buffer through which all variable-length byte data enters and leaves the engine.
#pragma once

#include <stdint.h>

#include "bytes.h"

constexpr int32_t EXCHANGE_BYTES = 8192;

uint8_t* exchange_buffer();
// A caller's byte count as the buffer can hold it, for every entry point that consumes bytes: a
// negative count reads nothing, a count beyond the buffer reads the whole buffer.
inline int32_t exchange_count(int32_t n) { return clamp_i32(n, 0, EXCHANGE_BYTES); }
