// The text a parameter's value shows, with its unit.
#pragma once

#include <stdint.h>

constexpr int32_t TEXT_BYTES = 64;

// Writes the value text of parameter p into one static 64-byte buffer, overwritten by the next
// call, and returns it; empty for invalid p.
const char* param_text(int32_t p);
