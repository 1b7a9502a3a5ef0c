// The phaser: one notch per stage placed by FREQ, notches that the LFO
// moves at its free and synced rates, bounded full feedback, and a tail that dies.
#include <gtest/gtest.h>

#include <complex>

#include "fixed.h"
#include "fx/phaser.h"
#include "fx_mod_support.h"

namespace {

using namespace mod_test;

Stereo run_phaser(const PatchFields& fields, const Stereo& in, uint64_t tempo = kTempo120) {
    return run<PhaserState>(
        fields, in, [&](PhaserState& s, const uint8_t* image) { phaser_setup(s, image, tempo, true); },
        [](PhaserState& s, int32_t* l, int32_t* r, int32_t n) { phaser_process(s, l, r, n); });
}

// The frequencies (20 Hz .. 22 kHz, 2% apart) where the half-wet response to an impulse has a
// notch: a local minimum below 0.4 (dry 0.75 against wet 0.5 cancel to 0.25 there).
std::vector<double> notches(const PatchFields& fields) {
    Stereo in = sine(0, 0, 16384);
    in.left[0] = 1 << 22;
    PatchFields all = {{PHASER_RATE, 0}, {PHASER_FEEDBACK, 0}, {PHASER_MIX, 32768}};
    all.insert(all.end(), fields.begin(), fields.end());
    const Stereo out = run_phaser(all, in);
    std::vector<double> hz, level;
    for (double f = 20; f < 22000; f *= 1.02) {
        std::complex<double> sum = 0;
        for (size_t i = 0; i < out.left.size(); ++i) sum += double(out.left[i]) * std::polar(1.0, -2 * M_PI * f * double(i) / kRate);
        hz.push_back(f);
        level.push_back(std::abs(sum) / (1 << 22));
    }
    std::vector<double> found;
    for (size_t i = 1; i + 1 < level.size(); ++i)
        if (level[i] < 0.4 && level[i] <= level[i - 1] && level[i] < level[i + 1]) found.push_back(hz[i]);
    return found;
}

// Each stage of two all-pass sections turns the phase once round: one notch per stage.
TEST(FxPhaser, OneNotchPerStage) {
    for (int32_t poles : {1, 4, 10})
        EXPECT_EQ(notches({{PHASER_POLES, poles}, {PHASER_FREQ, 20000}}).size(), size_t(poles)) << poles;
}

// FREQ sets the base as 20 Hz x 800^k: a fifth of the knob moves the notch 800^0.2 = 3.8 times.
TEST(FxPhaser, FreqPlacesTheNotch) {
    const std::vector<double> low = notches({{PHASER_POLES, 1}, {PHASER_FREQ, 13107}});
    const std::vector<double> high = notches({{PHASER_POLES, 1}, {PHASER_FREQ, 26214}});
    ASSERT_EQ(low.size(), 1u);
    ASSERT_EQ(high.size(), 1u);
    EXPECT_NEAR(high[0] / low[0], std::pow(800.0, 0.2), 0.15);
}

// The LFO sweeps the notches across a steady tone, which swells once per cycle.
TEST(FxPhaser, NotchesMoveAtTheRate) {
    struct Case { const char* name; uint32_t knob; bool synced; uint64_t bpm; double hz; };
    const double k = expand_24(33000) / double(1 << 24);
    const Case cases[] = {
        {"free: 20 k^4 Hz", 33000, false, 120, 20 * k * k * k * k},
        {"synced one cycle a beat at 120 BPM", 45875, true, 120, 2.0},
        {"synced one cycle a beat at 150 BPM", 45875, true, 150, 2.5},
    };
    for (const Case& c : cases) {
        const Stereo out = run_phaser({{PHASER_RATE, int32_t(c.knob)}, {PHASER_SYNC, c.synced}, {PHASER_FEEDBACK, 0},
                                       {PHASER_MIX, 32768}, {PHASER_FREQ, 20000}},
                                      sine(4 * kToneHz, 0.5, int32_t(4 * kRate)), tempo_rate(c.bpm));
        EXPECT_NEAR(modulation_hz(out.left, 4410, c.hz), c.hz, c.hz * 0.02) << c.name;
        EXPECT_NEAR(modulation_hz(out.right, 4410, c.hz), c.hz, c.hz * 0.02) << c.name;
        EXPECT_LT(rms(out.left, 4410, out.left.size()) * 0.5, rms(out.left, 4410, out.left.size()));
    }
}

// 0.99 feedback at 18 stages over loud noise: the loop is held within its limit of 16.0.
TEST(FxPhaser, FullFeedbackStaysBounded) {
    const Stereo out = run_phaser({{PHASER_FEEDBACK, 65535}, {PHASER_POLES, 18}, {PHASER_MIX, 65535}}, noise(1.0, int32_t(kRate)));
    EXPECT_LE(peak(out.left), 16.0);
    EXPECT_GT(peak(out.left), 0.5);
}

// Full feedback rings for seconds, then ends at exact zero.
TEST(FxPhaser, TailDiesAfterTheInputStops) {
    const Stereo out = run_phaser({{PHASER_FEEDBACK, 65535}, {PHASER_POLES, 18}, {PHASER_MIX, 65535}},
                                  noise(0.8, int32_t(kRate), int32_t(7 * kRate)));
    EXPECT_EQ(peak(out.left, size_t(7 * kRate)), 0.0);
    EXPECT_EQ(peak(out.right, size_t(7 * kRate)), 0.0);
}

}  // namespace
