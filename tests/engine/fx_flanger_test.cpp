// The flanger: its LFO rate free and synced, the comb a still LFO puts
// where DEPTH says, the sweep's range, bounded full feedback, and a tail that dies.
#include <gtest/gtest.h>

#include "fixed.h"
#include "fx/flanger.h"
#include "fx_mod_support.h"

namespace {

using namespace mod_test;

Stereo run_flanger(const PatchFields& fields, const Stereo& in, uint64_t tempo = kTempo120,
                   std::unique_ptr<FlangerState>* keep = nullptr) {
    return run<FlangerState>(
        fields, in, [&](FlangerState& s, const uint8_t* image) { flanger_setup(s, image, tempo, true); },
        [](FlangerState& s, int32_t* l, int32_t* r, int32_t n) { flanger_process(s, l, r, n); }, keep);
}

// Half wet over a steady 100 Hz tone: the moving comb swells and shrinks the sine once per LFO cycle.
TEST(FxFlanger, RateFreeAndSynced) {
    struct Case { const char* name; uint32_t knob; bool synced; uint64_t bpm; double hz; };
    const double k = expand_24(36851) / double(1 << 24);
    const Case cases[] = {
        {"free: 20 k^4 Hz", 36851, false, 120, 20 * k * k * k * k},
        {"synced one cycle a beat at 120 BPM", 45875, true, 120, 2.0},
        {"synced one cycle a beat at 90 BPM", 45875, true, 90, 1.5},
        {"synced 4/3 a beat", 48059, true, 120, 8.0 / 3},
        {"synced 3/2 a beat", 50244, true, 120, 3.0},
    };
    for (const Case& c : cases) {
        const Stereo out = run_flanger({{FLANGER_RATE, int32_t(c.knob)}, {FLANGER_SYNC, c.synced}, {FLANGER_DEPTH, 40000},
                                        {FLANGER_FEEDBACK, 0}, {FLANGER_MIX, 32768}},
                                       sine(kToneHz, 0.5, int32_t(4 * kRate)), tempo_rate(c.bpm));
        EXPECT_NEAR(modulation_hz(out.left, 4410, c.hz), c.hz, c.hz * 0.02) << c.name;
        EXPECT_NEAR(modulation_hz(out.right, 4410, c.hz), c.hz, c.hz * 0.02) << c.name;
    }
}

// With RATE 0 the comb stands still: wet only, an impulse comes back 7 ms (DEPTH / 65536)^2
// later than at DEPTH 0 (the LFO held at phase DEPTH x 65536 on a triangle of 0..0.5), and at
// DEPTH 0 after 0.1 ms and the input filter's short lag.
TEST(FxFlanger, StillCombSitsWhereDepthPutsIt) {
    double at_zero = 0;
    for (int32_t depth : {0, 20000, 32767}) {
        Stereo in = sine(0, 0, 400);
        in.left[0] = in.right[0] = 1 << 23;
        const Stereo out = run_flanger({{FLANGER_RATE, 0}, {FLANGER_DEPTH, depth}, {FLANGER_FEEDBACK, 0}, {FLANGER_MIX, 65535}}, in);
        const auto top = std::max_element(out.left.begin() + 1, out.left.end(),
                                          [](int32_t a, int32_t b) { return std::abs(a) < std::abs(b); });
        const double at = double(top - out.left.begin());
        if (depth == 0) {
            at_zero = at;
            EXPECT_NEAR(at, 4.41, 3.0);
        }
        EXPECT_NEAR(at - at_zero, 308.819 * (depth / 65536.0) * (depth / 65536.0), 1.0) << "depth " << depth;
    }
}

// Moving at full DEPTH, the read delay spans 0.1 ms to 3.6 ms over a cycle.
TEST(FxFlanger, SweepSpansItsRange) {
    std::unique_ptr<FlangerState> s;
    run_flanger({{FLANGER_RATE, 20000}, {FLANGER_DEPTH, 65535}}, sine(0, 0, 1), kTempo120, &s);
    double lo = 1e9, hi = 0;
    int32_t l[128] = {}, r[128] = {};
    for (int32_t b = 0; b < int32_t(3 * kRate / 128); ++b) {
        flanger_process(*s, l, r, 128);
        lo = std::min(lo, s->ch[0].delay_q16 / 65536.0);
        hi = std::max(hi, s->ch[0].delay_q16 / 65536.0);
    }
    EXPECT_NEAR(lo, 4.41, 1.0);
    EXPECT_NEAR(hi, 4.41 + 154.4, 3.0);
}

// Full feedback over a loud input: the line is held at +-1.0, so the wet signal stays bounded
// and keeps its sign (a line that wrapped would jump to the opposite extreme).
TEST(FxFlanger, FullFeedbackStaysBounded) {
    const Stereo in = sine(220, 1.4, int32_t(kRate));
    const Stereo out = run_flanger({{FLANGER_FEEDBACK, 65535}, {FLANGER_MIX, 65535}, {FLANGER_RATE, 0}, {FLANGER_DEPTH, 8000}}, in);
    EXPECT_LE(peak(out.left), 1.2);
    EXPECT_GT(peak(out.left), 0.5);
    for (size_t i = 1; i < out.left.size(); ++i)
        ASSERT_LT(std::abs(double(out.left[i]) - out.left[i - 1]), 0.5 * (1 << 24)) << "jump at " << i;
}

TEST(FxFlanger, TailDiesAfterTheInputStops) {
    const Stereo out = run_flanger({{FLANGER_FEEDBACK, 65535}, {FLANGER_MIX, 65535}}, noise(0.8, int32_t(kRate), int32_t(4 * kRate)));
    EXPECT_LT(peak(out.left, size_t(4.5 * kRate)), 1e-6);
    EXPECT_LT(peak(out.right, size_t(4.5 * kRate)), 1e-6);
}

}  // namespace
