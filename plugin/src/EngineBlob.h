// The engine library carried inside the plug-in as bytes (assembled in by EngineBlob.S).
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
extern const uint8_t vorna_engine_bin[];
extern const uint64_t vorna_engine_bin_size;
}

namespace vorna {

inline const uint8_t* engineBinary() { return vorna_engine_bin; }
inline size_t engineBinarySize() { return size_t(vorna_engine_bin_size); }

}  // namespace vorna
