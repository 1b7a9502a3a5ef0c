// HYPER/DIM: the level with no voices, the voices and the dimension widening a mono input within
// bounds (the dimension keeping the mid), and tails that end.
#include <gtest/gtest.h>

#include "fx/hyper.h"
#include "fx_mod_support.h"

namespace {

using namespace mod_test;

Stereo run_hyper(const PatchFields& fields, const Stereo& in) {
    return run<HyperState>(
        fields, in, [](HyperState& s, const uint8_t* image) { hyper_setup(s, image, true); },
        [](HyperState& s, int32_t* l, int32_t* r, int32_t n) { hyper_process(s, l, r, n); });
}

// The correlation of left and right over [from, end).
double correlation(const Stereo& s, size_t from) {
    double lr = 0, ll = 0, rr = 0;
    for (size_t i = from; i < s.left.size(); ++i) {
        lr += double(s.left[i]) * s.right[i];
        ll += double(s.left[i]) * s.left[i];
        rr += double(s.right[i]) * s.right[i];
    }
    return lr / std::sqrt(ll * rr);
}

TEST(FxHyper, NoVoicesAndNoDimensionLeaveTheLevelAt0998) {
    const Stereo in = noise(0.5, 4000);
    const Stereo out = run_hyper({{HYPER_UNISON, 0}, {DIM_MIX, 0}, {HYPER_MIX, 65535}}, in);
    for (size_t i = 0; i < in.left.size(); ++i) {
        ASSERT_NEAR(out.left[i], 0.99785 * in.left[i], 2.0) << i;
        ASSERT_NEAR(out.right[i], 0.99785 * in.right[i], 2.0) << i;
    }
}

// A mono input comes out wide; more voices, more wet, but no more than the dry 0.444 and each
// voice's copy of the high-passed input (whose peaks overshoot the input's a little) add up to.
TEST(FxHyper, VoicesWidenAMonoInputWithinBounds) {
    const Stereo in = noise(0.5, int32_t(kRate));
    double last_rms = 0;
    for (int32_t voices : {1, 4, 7}) {
        const Stereo out = run_hyper({{HYPER_UNISON, voices}, {HYPER_MIX, 65535}, {HYPER_DETUNE, 65535}, {HYPER_RATE, 65535}}, in);
        EXPECT_LT(correlation(out, 4410), 0.9) << voices;
        EXPECT_LE(peak(out.left), 0.5 * (0.444 + 1.2 * voices)) << voices;
        const double level = rms(out.left, 4410, out.left.size());
        EXPECT_GT(level, last_rms) << voices;
        last_rms = level;
    }
}

// The dimension adds to the left what it takes from the right: the mid stays the dry 0.998 of
// the input while the sides open up.
TEST(FxHyper, DimensionWidensAndKeepsTheMid) {
    const Stereo in = noise(0.5, int32_t(kRate));
    const Stereo out = run_hyper({{HYPER_UNISON, 0}, {DIM_MIX, 65535}, {DIM_SIZE, 40000}}, in);
    double side = 0;
    for (size_t i = 0; i < in.left.size(); ++i) {
        ASSERT_NEAR(double(out.left[i]) + out.right[i], 2 * 0.99785 * in.left[i], 4.0) << i;
        side = std::max(side, std::fabs(double(out.left[i]) - out.right[i]) / (1 << 24));
    }
    EXPECT_GT(side, 0.1);
    EXPECT_LT(correlation(out, 8448), 0.9);
    EXPECT_LE(peak(out.left), 1.5);
}

TEST(FxHyper, TailsEndAfterTheInputStops) {
    const Stereo out = run_hyper({{HYPER_UNISON, 7}, {HYPER_MIX, 65535}, {DIM_MIX, 65535}, {DIM_SIZE, 65535}},
                                 noise(0.8, int32_t(kRate), int32_t(kRate)));
    EXPECT_LT(peak(out.left, size_t(1.5 * kRate)), 1e-6);
    EXPECT_LT(peak(out.right, size_t(1.5 * kRate)), 1e-6);
}

}  // namespace
