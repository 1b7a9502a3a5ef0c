// Oscillator table reading: pitch, frame choice along WT POS, band-limited levels and edges.
#include <gtest/gtest.h>

#include <cmath>

#include "osc_test_support.h"

using namespace osc_test;

namespace {

// A voice playing table t on oscillator A only.
Voice voice_with(const Table& t) {
    Voice v;
    v.slots[0] = t.view();
    return v;
}

TEST(OscPitch, SineFramePeaksAtTheNotesFrequency) {
    const Table t = Table::of(1, [](int) { return sine(); });
    struct Case { double note; double hz; };
    const Case cases[] = {{69, 440.0}, {57, 220.0}, {81, 880.0}, {60, 261.6256}, {69.5, 452.8930}};
    for (const Case& c : cases) {
        Voice v = voice_with(t);
        v.start();
        const auto out = v.render(1 << 16, c.note);
        EXPECT_NEAR(peak_hz(out[BUS_FILTER_L]), c.hz, 0.05) << "note " << c.note;
    }
}

TEST(OscPitch, OctaveSemitoneAndFineShiftThePitch) {
    const Table t = Table::of(1, [](int) { return sine(); });
    struct Case { int oct, semi, fine; double hz; };
    const Case cases[] = {{1, 0, 0, 880.0}, {-2, 0, 0, 110.0}, {0, 7, 0, 659.2551}, {0, 0, 50, 452.8930},
                          {0, -12, -100, 207.6523}};
    for (const Case& c : cases) {
        Voice v = voice_with(t);
        v.patch.set(A_OCT, c.oct);
        v.patch.set(A_SEMI, c.semi);
        v.patch.set(A_FINE, c.fine);
        v.start();
        const auto out = v.render(1 << 16, 69);
        EXPECT_NEAR(peak_hz(out[BUS_FILTER_L]), c.hz, 0.05) << c.oct << " " << c.semi << " " << c.fine;
    }
}

TEST(OscPitch, FullLevelSineReachesItsTableAmplitude) {
    // A stored sine of 0.9 full scale at level 65535 (Q15 0.99997) and unison 1 plays at 0.9.
    const Table t = Table::of(1, [](int) { return sine(0.9); });
    Voice v = voice_with(t);
    v.start();
    const auto out = v.render(8192, 69);
    EXPECT_NEAR(tone(out[BUS_FILTER_L], 440.0), 0.9, 0.01);
    EXPECT_NEAR(tone(out[BUS_FILTER_R], 440.0), 0.9, 0.01);
}

TEST(OscPitch, PitchModulationInOctaves) {
    const Table t = Table::of(1, [](int) { return sine(); });
    Voice v = voice_with(t);
    v.start();
    const auto out = v.render(1 << 16, 69, [](OscFrameInput& in) { in.pitch_oct_q24[0] = -(1 << 24); });
    EXPECT_NEAR(peak_hz(out[BUS_FILTER_L]), 220.0, 0.05);
}

TEST(OscPitch, PitchStopsAtHalfTheSampleRate) {
    // Far above the keyboard the rate is held at half a cycle per sample: a sine read at phases
    // 0 and 1/2 only, so the output is (nearly) silent rather than aliased downwards.
    const Table t = Table::of(1, [](int) { return sine(); });
    Voice v = voice_with(t);
    v.start();
    const auto out = v.render(4096, 69 + 12 * 8);
    EXPECT_LT(peak_abs(out[BUS_FILTER_L]), 0.05);
}

// Frame f holds harmonic (f mod 8) + 1, so the harmonics read tell the frames read.
Table marker_table(int frames) {
    return Table::of(frames, [](int f) { return Spectrum{{f % 8 + 1, 0.8}}; });
}

TEST(OscFrames, WtPosChoosesAndBlendsFrames) {
    const Table t = marker_table(64);
    struct Case { int pos; int frame_a; double amp_a; int frame_b; double amp_b; };
    const Case cases[] = {
        {0, 0, 0.8, 1, 0.0},
        {65535, 63, 0.8, 62, 0.0},        // the last frame alone
        {32768, 31, 0.4, 32, 0.4},        // 31 and 32 almost evenly
        {1040, 0, 0.8 * (1 - 0.9998), 1, 0.8 * 0.9998},  // 63 x 1040 / 65536 = 0.9998
    };
    for (const Case& c : cases) {
        int16_t cycle[256];
        osc_render_cycle(t.view(), c.pos, 0, 0, cycle);
        EXPECT_NEAR(harmonic(cycle, c.frame_a % 8 + 1), c.amp_a, 0.01) << "pos " << c.pos;
        EXPECT_NEAR(harmonic(cycle, c.frame_b % 8 + 1), c.amp_b, 0.01) << "pos " << c.pos;
    }
}

TEST(OscFrames, LastPositionReadsTheLastFrameAlone) {
    // Bit for bit what a one-frame table holding frame 63's content plays.
    const Table t = marker_table(64);
    const Table last = Table::of(1, [](int) { return Spectrum{{63 % 8 + 1, 0.8}}; });
    int16_t a[256], b[256];
    osc_render_cycle(t.view(), 65535, 0, 0, a);
    osc_render_cycle(last.view(), 0, 0, 0, b);
    for (int n = 0; n < 256; ++n) ASSERT_EQ(a[n], b[n]) << n;
}

TEST(OscFrames, BlendAtHalfWayIsEvenToWithinAPercent) {
    const Table t = marker_table(64);
    int16_t cycle[256];
    osc_render_cycle(t.view(), 32768, 0, 0, cycle);
    const double a = harmonic(cycle, 31 % 8 + 1), b = harmonic(cycle, 32 % 8 + 1);
    EXPECT_NEAR(a / b, 1.0, 0.01);
}

TEST(OscFrames, OutOfRangeSlotsAndPositionsAreSilentOrClamped) {
    const Table t = marker_table(4);
    int16_t cycle[256];
    TableSlotView bad = t.view();
    bad.frames = 65;  // more than a slot holds
    osc_render_cycle(bad, 0, 0, 0, cycle);
    for (int16_t s : cycle) EXPECT_EQ(s, 0);
    bad = t.view();
    bad.frames = -3;
    osc_render_cycle(bad, 0, 0, 0, cycle);
    for (int16_t s : cycle) EXPECT_EQ(s, 0);
    osc_render_cycle(t.view(), -5000, 0, 0, cycle);  // below 0 reads frame 0
    EXPECT_NEAR(harmonic(cycle, 1), 0.8, 0.01);
    osc_render_cycle(t.view(), 1 << 20, 0, 0, cycle);  // above 65535 reads the last frame
    EXPECT_NEAR(harmonic(cycle, 4), 0.8, 0.01);
}

// Level L of this table holds a sine of amplitude (L + 1) / 8: the loudness tells the level read.
double level_amplitude(int level) { return (level + 1) / 8.0; }

TEST(OscLevels, LevelFollowsTheHighestHarmonicBelowHalfTheRate) {
    const Table t(1, [](int, int level) { return Spectrum{{1, level_amplitude(level)}}; });
    for (double note : {40.0, 60.0, 66.0, 67.0, 78.0, 79.0, 90.0, 91.0, 100.0, 101.0, 110.0, 127.0}) {
        // The first level whose highest harmonic stays at or below half the rate, else level 5.
        const double f = freq_of_note(note);
        int expect = 5;
        for (int L = 0; L < 5; ++L)
            if (kLimits[L] * f / kRate <= 0.5) { expect = L; break; }
        Voice v = voice_with(t);
        v.start();
        const auto out = v.render(8192, note);
        EXPECT_NEAR(tone(out[BUS_FILTER_L], f), level_amplitude(expect), 0.02) << "note " << note;
    }
}

// Energy of x away from the harmonics of f0 (more than 3 bins from any), relative to the
// fundamental's energy.
double alias_ratio(const std::vector<double>& x, double f0) {
    const std::vector<double> p = power(x);
    const double bin = kRate / double(2 * p.size());
    double fund = 0, alias = 0;
    for (size_t k = 1; k < p.size(); ++k) {
        const double f = double(k) * bin;
        const double h = std::round(f / f0);
        const bool near = h >= 1 && std::fabs(f - h * f0) <= 3 * bin;
        if (near && h == 1) fund += p[k];
        else if (!near) alias += p[k];
    }
    return alias / fund;
}

TEST(OscLevels, BandLimitedSawHighUpKeepsAliasesFarBelowTheFundamental) {
    const Table t = Table::of(1, [](int) { return saw(); });
    for (double note : {72.0, 84.0, 93.0, 100.0}) {
        Voice v = voice_with(t);
        v.start();
        const auto out = v.render(1 << 15, note);
        // Harmonics folded back from above half the rate would sit within 10 dB of the
        // fundamental; what is left are the interpolator's images, more than 30 dB down.
        EXPECT_LT(10 * std::log10(alias_ratio(out[BUS_FILTER_L], freq_of_note(note))), -30.0) << "note " << note;
    }
}

TEST(OscLevels, VeryHighNotesKeepAtMostFourHarmonics) {
    // Note 101 (2.8 kHz) and up read level 5: only harmonics 1..4 of the saw remain.
    const Table t = Table::of(1, [](int) { return saw(); });
    Voice v = voice_with(t);
    v.start();
    const double f = freq_of_note(101);
    const auto out = v.render(1 << 15, 101);
    const double h1 = tone(out[BUS_FILTER_L], f);
    EXPECT_NEAR(tone(out[BUS_FILTER_L], 4 * f) / h1, 0.25, 0.03);
    for (int h = 5; h <= 7; ++h) EXPECT_LT(tone(out[BUS_FILTER_L], h * f) / h1, 0.01) << h;
}

TEST(OscEdges, EmptyFrameWithOneEdgeIsABandLimitedSaw) {
    // A frame with its jump taken out of a full-scale saw is all zeros; the edge (height 8128 =
    // full scale at position 0) brings the saw back: harmonic h at 1 / (pi h), with the same
    // pre-emphasis as the frames (a cycle of 256 samples reads the level-0 samples as they are).
    Table t = Table::of(1, [](int) { return Spectrum{}; });
    t.add_edge(0, 0, 8128);
    int16_t cycle[256];
    osc_render_cycle(t.view(), 0, 0, 0, cycle);
    for (int h : {1, 2, 3, 5, 10, 20, 40, 80, 120, 127})
        EXPECT_NEAR(harmonic(cycle, h) * kPi * h / emphasis(h, 256), 1.0, 0.03) << "harmonic " << h;
    EXPECT_LT(harmonic(cycle, 128), 0.001);
}

TEST(OscEdges, EdgeHeightAndPositionScaleAndShiftTheStep) {
    Table t = Table::of(1, [](int) { return Spectrum{}; });
    t.add_edge(0, 0x4000, -4064);  // half a step down, a quarter cycle in
    int16_t cycle[256];
    osc_render_cycle(t.view(), 0, 0, 0, cycle);
    EXPECT_NEAR(harmonic(cycle, 1) * kPi, 0.5, 0.02);
    // A downward step: +1/4 coming up to the jump, -1/4 after it, the ramp in between rising.
    EXPECT_NEAR(cycle[64 - 12] / 32768.0, 0.25 - 0.5 * 12 / 256, 0.015);
    EXPECT_NEAR(cycle[64 + 12] / 32768.0, -0.25 + 0.5 * 12 / 256, 0.015);
    EXPECT_NEAR(cycle[64 + 128] / 32768.0, 0.0, 0.015);
}

TEST(OscEdges, EdgesPlusFrameRebuildTheWaveform) {
    // Frame = sine + saw with the saw's jump taken out (the stored frame holds sine - plain saw
    // band-limited, i.e. just the sine, as the saw is all jump); with its edge the output is
    // the sine plus the saw at every level.
    Table t = Table::of(1, [](int) { return sine(0.3); });
    t.add_edge(0, 0, 4064);
    for (double note : {50.0, 80.0, 96.0}) {
        Voice v;
        v.slots[0] = t.view();
        v.start();
        const double f = freq_of_note(note);
        const auto out = v.render(1 << 14, note);
        // Harmonic 1: the sine (0.3, phase 0) and the saw's first harmonic (0.5 / pi, phase 0) add.
        EXPECT_NEAR(tone(out[BUS_FILTER_L], f), 0.3 + 0.5 / kPi, 0.01) << note;
        EXPECT_NEAR(tone(out[BUS_FILTER_L], 2 * f), 0.5 / (2 * kPi), 0.01) << note;
        EXPECT_LT(10 * std::log10(alias_ratio(out[BUS_FILTER_L], f)), -30.0) << note;
    }
}

TEST(OscEdges, BlendedFramesWeighTheirEdges) {
    Table t = Table::of(2, [](int) { return Spectrum{}; });
    t.add_edge(0, 0, 8128);
    t.add_edge(1, 0, -8128);
    int16_t cycle[256];
    osc_render_cycle(t.view(), 16384, 0, 0, cycle);  // a quarter of the way: 3/4 up, 1/4 down
    EXPECT_NEAR(harmonic(cycle, 1) * kPi, 0.5, 0.02);
    osc_render_cycle(t.view(), 32768, 0, 0, cycle);  // half way: the edges cancel
    EXPECT_LT(harmonic(cycle, 1), 0.01);
}

// A blend whose two frames bring more edges than a read keeps: the largest weighted steps stay.
TEST(OscEdges, BlendsBeyondTheEdgeLimitKeepTheLargestSteps) {
    Table t = Table::of(2, [](int) { return Spectrum{}; });
    for (int k = 0; k < FRAME_MAX_EDGES; ++k) {
        t.add_edge(0, uint32_t(0x0800 + 0x1000 * k), 300 + 10 * k);    // small steps
        t.add_edge(1, uint32_t(0x0100 + 0x1000 * k), -2000 - 10 * k);  // large ones elsewhere
    }
    TableRead r;
    table_read_setup(r, t.view(), 0x4000, 1u << 24);  // a quarter of the way: frame 0 weighs 3/4
    ASSERT_EQ(r.edges, FRAME_MAX_EDGES);
    for (int e = 0; e < r.edges; ++e) {
        EXPECT_EQ((r.edge_at[e] >> 16) & 0xfff, 0x100u) << "edge " << e << " is one of frame 1's";
        EXPECT_LT(r.edge_gain[e], 0);
    }
    table_read_setup(r, t.view(), 0, 1u << 24);  // frame 0 alone keeps all of its own
    ASSERT_EQ(r.edges, FRAME_MAX_EDGES);
    for (int e = 0; e < r.edges; ++e) EXPECT_EQ((r.edge_at[e] >> 16) & 0xfff, 0x800u);
}

}  // namespace
