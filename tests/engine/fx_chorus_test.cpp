// The chorus: four fixed delays at DEPTH 0, the sweep's range, the LFO
// rate heard in the output, bounded full feedback, and a tail that dies.
#include <gtest/gtest.h>

#include "fixed.h"
#include "fx/chorus.h"
#include "fx_mod_support.h"

namespace {

using namespace mod_test;

Stereo run_chorus(const PatchFields& fields, const Stereo& in, std::unique_ptr<ChorusState>* keep = nullptr) {
    return run<ChorusState>(
        fields, in, [](ChorusState& s, const uint8_t* image) { chorus_setup(s, image, true); },
        [](ChorusState& s, int32_t* l, int32_t* r, int32_t n) { chorus_process(s, l, r, n); }, keep);
}

// 0.1 ms + 20 ms k^2, in samples.
double base_delay(uint32_t knob) { return kRate * (0.0001 + 0.02 * (knob / 65535.0) * (knob / 65535.0)); }

// At DEPTH 0 an impulse into the left comes back on the left after DELAY 1 and after DELAY 2
// (voices 1 and 3), and nowhere else; the right input is silent, so is the right output.
TEST(FxChorus, DepthZeroIsFourFixedDelays) {
    Stereo in = sine(0, 0, 1200);
    in.left[0] = 1 << 23;
    const uint32_t d1 = 65535, d2 = 30000;
    const Stereo out = run_chorus({{CHORUS_DEPTH, 0}, {CHORUS_DELAY1, int32_t(d1)}, {CHORUS_DELAY2, int32_t(d2)},
                                   {CHORUS_FEEDBACK, 0}, {CHORUS_FILTER, 65535}, {CHORUS_MIX, 65535}},
                                  in);
    for (double at : {base_delay(d1), base_delay(d2)}) {
        const size_t from = size_t(at) - 10;
        const auto top = std::max_element(out.left.begin() + long(from), out.left.begin() + long(from) + 20);
        EXPECT_NEAR(double(top - out.left.begin()), at, 2.0);
        EXPECT_GT(*top, 1 << 20);
    }
    EXPECT_LT(peak(out.left, 10, size_t(base_delay(d2)) - 10), 1e-3);
    EXPECT_LT(peak(out.left, size_t(base_delay(d2)) + 30, size_t(base_delay(d1)) - 10), 1e-3);
    EXPECT_EQ(peak(out.right), 0.0);
}

// At full DEPTH a voice's delay swings from its base to 62.5 ms beyond it.
TEST(FxChorus, SweepSpansItsRange) {
    std::unique_ptr<ChorusState> s;
    run_chorus({{CHORUS_RATE, 20724}, {CHORUS_DEPTH, 65535}, {CHORUS_DELAY1, 0}}, sine(0, 0, 1), &s);
    double lo = 1e9, hi = 0;
    int32_t l[128] = {}, r[128] = {};
    for (int32_t b = 0; b < int32_t(6 * kRate / 128); ++b) {
        chorus_process(*s, l, r, 128);
        lo = std::min(lo, s->voice[0].slow_q16 / 65536.0);
        hi = std::max(hi, s->voice[0].slow_q16 / 65536.0);
    }
    EXPECT_NEAR(lo, base_delay(0), 3.0);
    EXPECT_NEAR(hi, base_delay(0) + 0.0625 * kRate, 30.0);
}

// Half wet over a steady tone, with a small sweep: the tone swells once per LFO cycle at
// 20 k^4 Hz.
TEST(FxChorus, RateFollowsTheKnob) {
    for (uint32_t knob : {30993u, 36851u}) {
        const double k = expand_24(knob) / double(1 << 24);
        const double hz = 20 * k * k * k * k;
        const Stereo out = run_chorus({{CHORUS_RATE, int32_t(knob)}, {CHORUS_DEPTH, 12000}, {CHORUS_DELAY1, 20000},
                                       {CHORUS_DELAY2, 0}, {CHORUS_FEEDBACK, 0}, {CHORUS_MIX, 32768}},
                                      sine(kToneHz, 0.5, int32_t(5 * kRate)));
        EXPECT_NEAR(modulation_hz(out.left, 4410, hz), hz, hz * 0.02) << "knob " << knob;
    }
}

TEST(FxChorus, FullFeedbackStaysBounded) {
    const Stereo out = run_chorus({{CHORUS_FEEDBACK, 65535}, {CHORUS_MIX, 65535}}, noise(1.0, int32_t(2 * kRate)));
    EXPECT_LE(peak(out.left), 1.5);
    EXPECT_GT(peak(out.left), 0.3);
}

// Full feedback around short, gently swept lines: the tail falls to nothing.
TEST(FxChorus, TailDiesAfterTheInputStops) {
    const Stereo out = run_chorus({{CHORUS_FEEDBACK, 65535}, {CHORUS_MIX, 65535}, {CHORUS_DEPTH, 20000}, {CHORUS_DELAY1, 0},
                                   {CHORUS_DELAY2, 0}},
                                  noise(0.8, int32_t(kRate), int32_t(4 * kRate)));
    EXPECT_LT(peak(out.left, size_t(4.5 * kRate)), 1e-6);
    EXPECT_LT(peak(out.right, size_t(4.5 * kRate)), 1e-6);
}

}  // namespace
