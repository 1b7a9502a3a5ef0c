// The one buffer through which all variable-length byte data enters and leaves the engine.
#pragma once

#include <stdint.h>

constexpr int32_t EXCHANGE_BYTES = 8192;

uint8_t* exchange_buffer();
// A caller's byte count as the buffer can hold it: compared unsigned, so negative counts are huge,
// and clamped to the buffer's size.
inline int32_t exchange_count(int32_t n) { return uint32_t(n) > uint32_t(EXCHANGE_BYTES) ? EXCHANGE_BYTES : n; }
