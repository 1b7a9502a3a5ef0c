// The filter stage: the limit to an eighth of the loudest envelope and the division by it before
// the filter, the multiplication back after it, against the steps written out literally.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/filter_stage.h"

namespace {

int64_t literal_level(int32_t peak_start, int32_t peak_end, int32_t i, int32_t frames) {
    int64_t g = peak_start;
    if (frames > 1) g += (int64_t(peak_end) - peak_start) * i / (frames - 1);
    return g < (1 << 18) ? 1 << 18 : g;
}

// The steps as they read: level, limit, divide (towards zero); and multiply back (flooring).
int32_t literal_normalised(int32_t x, int64_t g) {
    const int64_t limit = g / 8;
    const int64_t clamped = x < -limit ? -limit : x > limit ? limit : x;
    return int32_t(clamped * (int64_t(1) << 30) / g);
}
int32_t literal_restored(int32_t x, int64_t g) { return int32_t((int64_t(x) * g) >> 30); }

void expect_literal(const std::vector<int32_t>& input, int32_t peak_start, int32_t peak_end) {
    std::vector<int32_t> bus = input;
    const int32_t frames = int32_t(bus.size());
    normalise_sub_block(bus.data(), frames, peak_start, peak_end);
    std::vector<int32_t> back = bus;
    restore_sub_block(back.data(), frames, peak_start, peak_end);
    for (int32_t i = 0; i < frames; ++i) {
        const int64_t g = literal_level(peak_start, peak_end, i, frames);
        const int32_t normalised = literal_normalised(input[size_t(i)], g);
        ASSERT_EQ(bus[size_t(i)], normalised)
            << "x " << input[size_t(i)] << " peaks " << peak_start << ".." << peak_end << " frame " << i;
        ASSERT_EQ(back[size_t(i)], literal_restored(normalised, g)) << "peaks " << peak_start << ".." << peak_end << " frame " << i;
    }
}

TEST(FilterStage, EqualsItsStepsForLevelsHeldAndMoving) {
    // Levels with few and many trailing zero bits (their odd parts decide exact divisions), the
    // floor, full level, below the floor, and above full level.
    const int32_t levels[] = {1 << 30, 1 << 18, 3 << 20, 0x3fffffff, 0x2aaaaaab, 0x12345678, 5 << 24, 1000, 0, 0x50000001};
    std::mt19937 random(7);
    for (int32_t start : levels)
        for (int32_t end : levels)
            for (int32_t frames : {1, 5, 16}) {
                std::vector<int32_t> bus(static_cast<size_t>(frames));
                for (int round = 0; round < 40; ++round) {
                    const int32_t limit = (start > end ? start : end) / 8 + 2;
                    for (int32_t& x : bus) {
                        switch (random() % 4) {
                        case 0: x = int32_t(random()); break;                                      // any value
                        case 1: x = int32_t(random() % uint32_t(2 * limit + 1)) - limit; break;    // near the limit
                        case 2: x = int32_t(random() % 64) - 32; break;                            // tiny
                        default: x = (int32_t(random() % 512) - 256) * (start > 0 ? start >> 12 : 1); break;  // multiples
                        }
                    }
                    expect_literal(bus, start, end);
                }
            }
}

TEST(FilterStage, LevelMovesLinearlyHeldInOneFrameAndFloored) {
    EXPECT_EQ(normalise_level(1 << 20, 1 << 21, 0, 16), 1 << 20);
    EXPECT_EQ(normalise_level(1 << 20, 1 << 21, 15, 16), 1 << 21);
    EXPECT_EQ(normalise_level(1 << 20, 1 << 21, 5, 11), (1 << 20) + (1 << 19));
    EXPECT_EQ(normalise_level(1 << 24, 0, 0, 1), 1 << 24) << "one frame holds the start";
    EXPECT_EQ(normalise_level(0, 0, 3, 16), NORMALISE_FLOOR_Q30);
    // A sum far beyond the envelope is held to an eighth of the level: the filter meets at most
    // +-8.0 whatever the level.
    for (int32_t level : {1 << 30, 1 << 28, NORMALISE_FLOOR_Q30}) {
        int32_t bus[2] = {0x7fffffff, -0x7fffffff};
        normalise_sub_block(bus, 2, level, level);
        EXPECT_EQ(bus[0], (1 << 27)) << level;
        EXPECT_EQ(bus[1], -(1 << 27)) << level;
    }
}

}  // namespace
