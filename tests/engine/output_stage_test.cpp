// The output stage: soft clip, DC blocker and master gain.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/output_stage.h"

namespace {

// Samples are Q24, so 1 << 24 is full scale and the knee at 0xc00000 = 12582912 is three quarters
// of it.
constexpr int32_t kFull = 1 << 24;
constexpr int64_t kUnity = int64_t(1) << 28;  // a master gain that leaves samples as they are

TEST(SoftClip, IdentityUpToThreeQuartersThenApproachesFullScale) {
    for (int32_t y : {0, 1, -1, kFull / 2, 0xc00000, -0xc00000}) EXPECT_EQ(soft_clip_q24(y), y) << y;
    int32_t previous = 0xc00000;
    // The bound 64 * kFull is 2^30, so y and -y stay inside int32 even after the last step. Equal
    // neighbours are accepted because whole-number outputs repeat where the curve is nearly flat.
    for (int32_t y = 0xc00001; y < 64 * kFull; y += 0x12345) {
        int32_t out = soft_clip_q24(y);
        ASSERT_GE(out, previous) << y;
        ASSERT_LT(out, kFull) << y;
        ASSERT_EQ(soft_clip_q24(-y), -out) << y;
        previous = out;
    }
    const int32_t nine_tenths = int32_t(0.9 * kFull);
    EXPECT_LT(soft_clip_q24(nine_tenths), kFull);
    EXPECT_GT(soft_clip_q24(nine_tenths), int32_t(0.8 * kFull));
    EXPECT_LT(soft_clip_q24(0x7fffffff), kFull) << "anything beyond 64 full scale is limited";
}

TEST(SoftClip, LeavesTheKneeWithSlopeOne) {
    const int32_t knee = 0xc00000;
    const int32_t d = 1 << 12;
    // The tolerance is 4096 / 100 = 40 units, which leaves room for rounding but not for a visible
    // kink at the knee.
    EXPECT_NEAR(soft_clip_q24(knee + d) - knee, d, d / 100);
    EXPECT_LT(soft_clip_q24(knee + 64 * d) - knee, 64 * d) << "and bends down above it";
}

TEST(DcBlocker, ConstantOffsetDecaysAwayAndSignalsPass) {
    DcBlocker dc = {0, 0};
    const int32_t offset = kFull / 4;
    int32_t first = output_sample(dc, offset, kUnity);
    EXPECT_EQ(first, offset);
    int32_t last = first;
    for (int i = 0; i < 44118; ++i) last = output_sample(dc, offset, kUnity);
    EXPECT_LT(std::abs(last), offset / 1000) << "a second later the offset is gone";
    // A 1 kHz sine passes with its level.
    DcBlocker sine_dc = {0, 0};
    double peak = 0;
    for (int i = 0; i < 44118; ++i) {
        int32_t x = int32_t(std::lround(0.5 * kFull * std::sin(2 * M_PI * 1000.0 * i / 44117.647)));
        int32_t y = output_sample(sine_dc, x, kUnity);
        // The first 4000 samples, about 90 ms, are left out so that the filter's start-up cannot
        // set the peak.
        if (i > 4000) peak = std::max(peak, std::fabs(double(y)));
    }
    EXPECT_NEAR(peak / (0.5 * kFull), 1.0, 0.01);
}

TEST(MasterGain, FollowsTheLevelSquaredAndTheVolume) {
    const double unit = double(int64_t(1) << 30);
    // 3.3114 times 2^30 is about 3.56e9, beyond int32, so the gain has to be carried in 64 bits.
    // Half the level gives a quarter of it, 0.828, while half the volume gives half, 1.656.
    EXPECT_NEAR(master_gain(1 << 30, 65535) / unit, 217016.0 / 65536.0, 1e-3);
    EXPECT_NEAR(master_gain(1 << 30, 32768) / unit, 217016.0 / 65536.0 / 4, 1e-3);
    EXPECT_NEAR(master_gain(1 << 29, 65535) / unit, 217016.0 / 65536.0 / 2, 1e-3);
    EXPECT_EQ(master_gain(1 << 30, 0), 0);
}

}  // namespace
