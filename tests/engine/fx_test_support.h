// Fixtures for the effect tests: a default patch image with fields set by parameter, test
// signals, and running an effect over a signal block by block.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "osc_test_support.h"
#include "synth/param_table.h"

namespace fx_test {

constexpr double kRate = osc_test::kRate;
constexpr double kQ24 = osc_test::kQ24;
constexpr int32_t kBlock = 128;

// The default patch with fields written by parameter.
struct FxPatch : osc_test::Patch {
    FxPatch() { std::copy(default_image(), default_image() + PATCH_BYTES, b); }
    FxPatch(const osc_test::PatchFields& fields) : FxPatch() { set(fields); }
};

using Signal = std::vector<int32_t>;

inline Signal sine(int32_t frames, double hz, double amplitude) {
    Signal s(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i)
        s[size_t(i)] = int32_t(std::lround(amplitude * kQ24 * std::sin(2 * osc_test::kPi * hz * i / kRate)));
    return s;
}

inline double full_scale(int32_t v) { return double(v) / kQ24; }

inline double peak(const Signal& s, size_t from = 0) {
    double p = 0;
    for (size_t i = from; i < s.size(); ++i) p = std::max(p, std::fabs(full_scale(s[i])));
    return p;
}

// Runs process(left, right or null, frames) over whole signals in blocks of kBlock frames.
template <typename Process>
void run_blocks(Process process, Signal& left, Signal* right = nullptr) {
    for (size_t at = 0; at < left.size(); at += kBlock) {
        const int32_t n = int32_t(std::min<size_t>(kBlock, left.size() - at));
        process(left.data() + at, right ? right->data() + at : nullptr, n);
    }
}

}  // namespace fx_test
