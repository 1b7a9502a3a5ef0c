// The effects' wet/dry law: equal-power gains from the MIX knob, scaled by the level and the wet
// scale, gliding toward new targets.
#include <gtest/gtest.h>

#include "fx/fx_mix.h"

namespace {

// Gains as applied, (dry x + wet y) >> 28: 2^28 is unity.
double applied(int32_t gain_q30) { return gain_q30 / double(1 << 28); }

TEST(FxMix, EqualPowerLawAtLevelHalf) {
    struct Case {
        uint32_t mix;
        double dry, wet;
    };
    for (const Case c : {Case{0, 1, 0}, Case{16384, 0.979, 0.146}, Case{32768, 0.75, 0.5}, Case{65535, 0, 1}}) {
        FxMix m = {};
        fx_mix_gains(m, c.mix, 32768, 1 << 30);
        EXPECT_NEAR(applied(m.dry_target), c.dry, 1e-3) << "mix " << c.mix;
        EXPECT_NEAR(applied(m.wet_target), c.wet, 1e-3) << "mix " << c.mix;
    }
}

// The level scales both gains by (2 L)^2; the wet scale scales the wet gain alone.
TEST(FxMix, LevelAndWetScale) {
    FxMix m = {};
    fx_mix_gains(m, 32768, 65535, 1 << 28);
    EXPECT_NEAR(applied(m.dry_target), 0.75 * 4, 1e-3);
    EXPECT_NEAR(applied(m.wet_target), 0.5 * 4 / 4, 1e-3);
    fx_mix_gains(m, 32768, 0, 1 << 30);
    EXPECT_EQ(m.dry_target, 0);
    EXPECT_EQ(m.wet_target, 0);
}

// Gains glide 1/256 of the way per step, and jump on request.
TEST(FxMix, GlidesTowardTheTargetsAndJumps) {
    FxMix m = {};
    fx_mix_gains(m, 65535, 32768, 1 << 30);
    fx_mix_glide(m);
    EXPECT_EQ(m.wet, m.wet_target >> 8);
    for (int i = 0; i < 5000; ++i) fx_mix_glide(m);
    EXPECT_NEAR(m.wet, m.wet_target, 256);
    fx_mix_gains(m, 0, 32768, 1 << 30);
    fx_mix_jump(m);
    EXPECT_EQ(m.wet, m.wet_target);
    EXPECT_EQ(m.dry, m.dry_target);
}

}  // namespace
