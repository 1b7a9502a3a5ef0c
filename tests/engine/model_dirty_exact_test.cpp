// "MG DIRTY" against plain forms of its steps: tanh as the table read with linear interpolation,
// and the filter as solve, update the stages tanh by tanh, mix, sample by sample.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "filterx/model_dirty.h"
#include "filterx/model_filter.h"

namespace {

constexpr int32_t kTable[1025] = {
#include "filterx/tanh_table.inc"
};
constexpr int64_t kRange = int64_t(8) << 24;

// The table's entry below x (64 per unit from -8), the step to the next over a 24-bit fraction,
// the sum >> 6.
int32_t plain_tanh(int64_t x) {
    if (x >= kRange) return 1 << 24;
    if (x <= -kRange) return -(1 << 24);
    const uint32_t pos = uint32_t(x + kRange);
    const int32_t a = kTable[pos >> 18], b = kTable[(pos >> 18) + 1];
    const int64_t fraction = int64_t(pos & 0x3ffff) << 6;
    return int32_t((a + ((int64_t(b - a) * fraction) >> 24)) >> 6);
}

int32_t mul(int32_t a, int32_t b, int s) { return int32_t((int64_t(a) * b) >> s); }

// One sample of the filter done plainly from the solved output.
int32_t plain_sample(const ModelFilterState& s, DirtyRun& r, int32_t x) {
    const DirtyCoeffs& c = s.coef.dirty;
    const int32_t in = mul(x, s.drive, 24);
    r.y = dirty_solve(c, r, in).y;
    int32_t a = mul(plain_tanh((int64_t(in - mul(r.y, c.k, 24)) * c.scale) >> 24), c.gain, 30);
    for (int32_t& stage : r.stage) {
        const int32_t b = plain_tanh(mul(a + stage, c.scale, 24));
        stage = a - mul(b, c.pole, 30);
        a = mul(b, c.gain, 30);
    }
    return mul(s.dry, x, 30) + mul(s.wet, r.y, 30);
}

TEST(DirtyExact, TanhIsItsTableInterpolated) {
    std::mt19937 random(2);
    for (int64_t x = -kRange - 4096; x <= kRange + 4096; x += 1021) ASSERT_EQ(tanh_q24(x), plain_tanh(x)) << x;
    for (int i = 0; i < 200000; ++i) {
        const int64_t x = int64_t(int32_t(random())) >> (random() % 8);
        ASSERT_EQ(tanh_q24(x), plain_tanh(x)) << x;
    }
    for (int64_t x : {-kRange, -kRange + 1, kRange - 1, kRange, int64_t(1) << 40, -(int64_t(1) << 40)})
        EXPECT_EQ(tanh_q24(x), plain_tanh(x)) << x;
}

TEST(DirtyExact, FilterIsItsStepsDonePlainly) {
    // Random set-ups every 16 samples, FAT and RES at their ends among them (where the output
    // moves in the last correction as well as where it settles at once), loud and quiet noise.
    std::mt19937 random(9);
    ModelFilterState s;
    model_init(s, MODEL_LEFT);
    DirtyRun plain{};
    for (int32_t block = 0; block < 2000; ++block) {
        const uint16_t ends[3] = {0, 65535, uint16_t(random())};
        const FilterParams p{FT_MG_DIRTY, int32_t(random() % (1u << 24)), ends[random() % 3], uint16_t(random()), ends[random() % 3],
                             uint16_t(random())};
        model_setup(s, p);
        const uint32_t range = random() % 2 != 0 ? (1u << 27) : (1u << 21);
        std::vector<int32_t> x(16), want(16);
        for (int32_t i = 0; i < 16; ++i) {
            x[size_t(i)] = int32_t(random() % range) - int32_t(range / 2);
            want[size_t(i)] = plain_sample(s, plain, x[size_t(i)]);
        }
        model_process(s, x.data(), 16);
        ASSERT_EQ(x, want) << "block " << block;
    }
}

}  // namespace
