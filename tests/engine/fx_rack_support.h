// Fixtures for the effects tests: patch images from the default sound with fields set by
// parameter, a zeroed rack, and block helpers.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "fx/fx_pool.h"
#include "fx/fx_rack.h"
#include "synth/param_table.h"

namespace rack_test {

constexpr double kRate = 750000.0 / 17.0;  // engine sample rate
constexpr uint64_t kTempo120 = 120ull * 100 * 0x44000000000ull / 0x218711a000ull;  // Q33 beats per sample

struct PatchField {
    int32_t param;
    int32_t value;
};
using PatchFields = std::vector<PatchField>;

// The default patch image with some fields written by parameter (width from the table).
struct Image {
    uint8_t b[PATCH_BYTES];
    explicit Image(const PatchFields& fields = {}) {
        for (int32_t i = 0; i < PATCH_BYTES; ++i) b[i] = default_image()[i];
        for (const PatchField& f : fields) set(f.param, f.value);
    }
    void set(int32_t p, int32_t value) {
        const ParamDesc d = param_table_desc(p);
        for (int i = 0; i < d.size; ++i) b[d.offset + i] = uint8_t(uint32_t(value) >> (8 * i));
    }
};

// A rack as the engine starts it (all zero), with a clear pool.
inline std::unique_ptr<FxRack> fresh_rack() {
    fx_pool_reset();
    return std::unique_ptr<FxRack>(new FxRack());
}

// A block of a sine at `hz`, amplitude `amp` (Q24), starting at frame `start`.
inline std::vector<int32_t> sine_block(double hz, double amp, int32_t start, int32_t frames) {
    std::vector<int32_t> x(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i) x[size_t(i)] = int32_t(amp * std::sin(2 * 3.14159265358979 * hz * (start + i) / kRate));
    return x;
}

}  // namespace rack_test
