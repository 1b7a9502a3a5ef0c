// The engine library carried inside the plug-in as bytes. The definitions are generated at build
// time from the built library (plugin/cmake/EngineBlob.cmake writes them into the build tree), so
// each build embeds the engine built with it. The bytes have internal linkage and these functions
// are hidden, so the plug-in exports none of it.
#pragma once

#include <cstddef>
#include <cstdint>

// Windows modules export only what is marked for export; ELF and Mach-O ones need telling.
#if defined(__GNUC__) && !defined(_WIN32)
#define VORNA_ENGINE_BLOB_HIDDEN __attribute__((visibility("hidden")))
#else
#define VORNA_ENGINE_BLOB_HIDDEN
#endif

namespace vorna {

// The library's bytes, exactly as the build wrote them, 64-byte aligned.
VORNA_ENGINE_BLOB_HIDDEN const uint8_t* engineBinary();
VORNA_ENGINE_BLOB_HIDDEN size_t engineBinarySize();

}  // namespace vorna

#undef VORNA_ENGINE_BLOB_HIDDEN
