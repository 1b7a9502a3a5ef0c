// Helpers of the modelled filter tests: the cutoff of a frequency, runs as the voice filter makes
// them, the level of a sine through a type, noise.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "filterx/model_filter.h"
#include "fourier.h"

namespace model_test {

inline constexpr double kRate = 750000.0 / 17.0;
inline constexpr double kOne = 16777216.0;  // 1.0 in Q24
inline constexpr int32_t kPool = 20480;

// Every modelled type: the complement of the state-variable family.
inline std::vector<uint8_t> modelled_types() {
    std::vector<uint8_t> types;
    for (int t = 0; t < FILTER_TYPES; ++t)
        if (!filter_is_svf(t)) types.push_back(uint8_t(t));
    return types;
}

// The cutoff value of a frequency: note = 128 x 1.06875 x c / 2^24, 440 Hz at note 69.
inline int32_t cutoff_for(double hz) {
    const double note = 69.0 + 12.0 * std::log2(hz / 440.0);
    return int32_t(std::lround(note / (128.0 * 1.06875) * kOne));
}

inline FilterParams params(uint8_t type, int32_t cutoff, uint16_t res = 0, uint16_t drive = 0, uint16_t fat = 0,
                    uint16_t mix = 65535) {
    return FilterParams{type, cutoff, res, drive, fat, mix};
}

// Runs samples through a state the way the voice filter does: a set-up every 16 samples.
inline void run(ModelFilterState& s, const FilterParams& p, std::vector<int32_t>& x) {
    for (size_t i = 0; i < x.size(); i += 16) {
        model_setup(s, p);
        model_process(s, x.data() + i, int32_t(std::min<size_t>(16, x.size() - i)));
    }
}

// Gain in dB of a quiet sine at hz through a fresh state of the params' type.
inline double gain_db(const FilterParams& p, double hz) {
    ModelFilterState s;
    model_init(s, MODEL_LEFT);
    const double amplitude = 0.05 * kOne;
    std::vector<int32_t> x(16384);
    for (size_t i = 0; i < x.size(); ++i) x[i] = int32_t(std::lround(amplitude * std::sin(2 * spectrum::kPi * hz * double(i) / kRate)));
    run(s, p, x);
    const std::vector<double> settled(x.begin() + 8192, x.end());
    return 20.0 * std::log10(spectrum::tone(settled, hz, kRate) / amplitude);
}

inline std::vector<int32_t> noise(size_t n, int32_t amplitude, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<int32_t> x(n);
    for (int32_t& v : x) v = int32_t(random() % uint32_t(2 * amplitude + 1)) - amplitude;
    return x;
}

}  // namespace model_test
