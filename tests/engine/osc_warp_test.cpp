// Warp modes on one cycle: identities at rest, the phase maps, sync, quantize, remap, flip, mirror.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>

#include "osc_test_support.h"

using namespace osc_test;

namespace {

enum Mode {
    OFF, SYNC, SYNC_WIN, BEND_UP, BEND_DOWN, BEND_BOTH, PWM, ASYM_UP, ASYM_DOWN, ASYM_BOTH, FLIP, MIRROR,
    REMAP_8SQR, REMAP_16SQR, REMAP_FLAT, REMAP_BLACK, QUANTIZE, PD, FM_NOISE, FM_SUB, AM_B, AM_NOISE, AM_SUB,
    RM_B, RM_NOISE, RM_SUB, SYNC_HALF_WIN, FM_B,
};

// A frame with some shape (three harmonics), a sine and a cosine.
const Table& rich() {
    static const Table t = Table::of(1, [](int) { return Spectrum{{1, 0.5, 0.3}, {2, 0.25, 1.1}, {3, 0.15, 2.0}}; });
    return t;
}
const Table& cosine_frame() {
    static const Table t = Table::of(1, [](int) { return sine(0.9, kPi / 2); });
    return t;
}

struct Cycle {
    int16_t s[256];
    double operator[](int n) const { return s[n & 255] / 32768.0; }
};

Cycle cycle(const Table& t, int mode, int amount) {
    Cycle c;
    osc_render_cycle(t.view(), 0, mode, amount, c.s);
    return c;
}

int max_diff(const Cycle& a, const Cycle& b) {
    int m = 0;
    for (int n = 0; n < 256; ++n) m = std::max(m, std::abs(a.s[n] - b.s[n]));
    return m;
}

// Largest error of c against reference(phase) over the cycle, skipping samples listed.
double max_error(const Cycle& c, const std::function<double(double)>& reference, std::vector<int> skip = {}) {
    double m = 0;
    for (int n = 0; n < 256; ++n) {
        if (std::find(skip.begin(), skip.end(), n) != skip.end()) continue;
        m = std::fmax(m, std::fabs(c[n] - reference(n / 256.0)));
    }
    return m;
}

double sine_at(double phase) { return 0.9 * std::sin(2 * kPi * phase); }
double cosine_at(double phase) { return 0.9 * std::cos(2 * kPi * phase); }

TEST(OscWarp, RestingWarpsPlayTheTableUnchanged) {
    struct Case { int mode; int amount; };
    const Case cases[] = {
        {BEND_UP, 0}, {BEND_DOWN, 0}, {BEND_BOTH, 32768}, {ASYM_UP, 0}, {ASYM_DOWN, 0}, {ASYM_BOTH, 32768},
        {PWM, 0}, {FLIP, 0}, {REMAP_8SQR, 0}, {REMAP_16SQR, 0}, {REMAP_FLAT, 0}, {REMAP_BLACK, 0},
        {QUANTIZE, 0}, {SYNC, 0}, {PD, 0}, {FM_NOISE, 0}, {FM_SUB, 0}, {FM_B, 0}, {AM_B, 0}, {AM_SUB, 0},
        {AM_NOISE, 0}, {RM_B, 0}, {RM_SUB, 0}, {RM_NOISE, 0},
        {-1, 50000}, {28, 50000}, {255, 50000},  // not warp modes: off
    };
    const Cycle plain = cycle(rich(), OFF, 0);
    for (const Case& c : cases) EXPECT_LE(max_diff(cycle(rich(), c.mode, c.amount), plain), 1) << "mode " << c.mode;
    // AM and RM with no partner, sub or noise (the single-cycle render) at any amount: read x base.
    EXPECT_LE(max_diff(cycle(rich(), AM_B, 65535), plain), 1);
}

TEST(OscWarp, BendMapsTheQuarterToHalfTheBreakpoint) {
    struct Case { int mode; int amount; double b; };
    const Case cases[] = {
        {BEND_UP, 65535, 0.5 - 0.4 * 32767 / 32768}, {BEND_DOWN, 65535, 0.5 + 0.4 * 32767 / 32768},
        {BEND_UP, 32768, 0.3}, {BEND_BOTH, 0, 0.1}, {BEND_BOTH, 65535, 0.1 + 0.8 * 32767 / 32768},
    };
    for (const Case& c : cases) {
        auto bend = [&](double p) {
            auto half = [&](double x) { return c.b * x / ((4 * c.b - 2) * x + 1 - c.b); };
            return p < 0.5 ? half(p) : 1 - half(1 - p);
        };
        const Cycle out = cycle(sine_frame(), c.mode, c.amount);
        EXPECT_LT(max_error(out, [&](double p) { return sine_at(bend(p)); }), 0.012) << c.mode << " " << c.amount;
        EXPECT_NEAR(out[64], sine_at(c.b / 2), 0.012);
    }
}

TEST(OscWarp, AsymSplitsTheCycleAtTheBreakpoint) {
    struct Case { int mode; int amount; double b; };
    const Case cases[] = {{ASYM_UP, 65535, 0.1}, {ASYM_DOWN, 65535, 0.9}, {ASYM_BOTH, 16384, 0.3}, {ASYM_UP, 32768, 0.3}};
    for (const Case& c : cases) {
        auto asym = [&](double p) { return p < c.b ? p / (2 * c.b) : 0.5 + (p - c.b) / (2 * (1 - c.b)); };
        const Cycle out = cycle(sine_frame(), c.mode, c.amount);
        EXPECT_LT(max_error(out, [&](double p) { return sine_at(asym(p)); }), 0.015) << c.mode << " " << c.amount;
    }
}

TEST(OscWarp, PwmSqueezesTheCycleAndHoldsItsStart) {
    // Amount 1/2: the whole cycle in the first half, then the value at phase 0.
    const Cycle out = cycle(cosine_frame(), PWM, 32768);
    EXPECT_LT(max_error(out, [](double p) { return p < 0.5 ? cosine_at(2 * p) : cosine_at(0); }), 0.012);
}

TEST(OscWarp, FlipNegatesItsRegion) {
    struct Case { int amount; double from, to; };
    const Case cases[] = {{16384, 0.0, 0.5}, {8192, 0.0, 0.25}, {32768, 0.0, 1.0}, {49152, 0.5, 1.0}};
    for (const Case& c : cases) {
        const Cycle out = cycle(cosine_frame(), FLIP, c.amount);
        auto ref = [&](double p) { return (p >= c.from && p < c.to ? -1 : 1) * cosine_at(p); };
        // The samples at the region's ends carry the step correction; skip them.
        const int a = int(c.from * 256), b = int(c.to * 256) & 255;
        EXPECT_LT(max_error(out, ref, {a, (a + 255) & 255, b, (b + 255) & 255}), 0.012) << c.amount;
    }
    // At a jump the correction meets the two sides half way.
    const Cycle out = cycle(cosine_frame(), FLIP, 8192);
    EXPECT_NEAR(out[0], 0.0, 0.05);
}

TEST(OscWarp, MirrorPlaysTheWaveForwardsThenBackwards) {
    for (int amount : {0, 20000, 32768, 65535}) {
        const Cycle out = cycle(rich(), MIRROR, amount);
        for (int n = 1; n < 128; ++n) EXPECT_NEAR(out[n], out[256 - n], 2.5 / 32768) << amount << " " << n;
    }
    // At the knob's centre (breakpoint 1/2) the first half is the whole frame at double speed.
    const Cycle plain = cycle(rich(), OFF, 0);
    const Cycle out = cycle(rich(), MIRROR, 32768);
    for (int n = 0; n < 128; ++n) EXPECT_NEAR(out[n], plain[2 * n], 0.004) << n;
}

int strongest_harmonic(const Cycle& c) {
    int best = 1;
    for (int h = 1; h < 128; ++h)
        if (harmonic(c.s, h) > harmonic(c.s, best)) best = h;
    return best;
}

TEST(OscWarp, RemapPullsStepsToTheEnds) {
    // A sine read from its first half on even steps and its second half on odd ones: a square
    // wave of 8 cycles (8SQR), 16 cycles (16SQR) or one (BLACK).
    struct Case { int mode; int harmonic; };
    const Case cases[] = {{REMAP_8SQR, 8}, {REMAP_16SQR, 16}, {REMAP_BLACK, 1}};
    for (const Case& c : cases) {
        const Cycle out = cycle(sine_frame(), c.mode, 32768);
        EXPECT_EQ(strongest_harmonic(out), c.harmonic) << c.mode;
    }
    // Each step boundary carries a step correction: the sample on it meets both sides half way.
    const Cycle sq = cycle(sine_frame(), REMAP_8SQR, 32768);
    auto pulled = [](double p, bool odd) { return odd ? p + (1 - p) / 2 : p / 2; };
    for (int k = 1; k < 16; ++k) {
        const double x = k / 16.0;
        const double mid = (sine_at(pulled(x, (k - 1) & 1)) + sine_at(pulled(x, k & 1))) / 2;
        EXPECT_NEAR(sq[16 * k], mid, 0.01) << k;
    }
    // FLAT pulls every phase to the middle: at half amount the middle half of the cycle, slowly.
    const Cycle flat = cycle(sine_frame(), REMAP_FLAT, 32768);
    EXPECT_LT(max_error(flat, [](double p) { return sine_at(0.25 + p / 2); }), 0.012);
}

TEST(OscWarp, QuantizeAtFullAmountLeavesTwoLevels) {
    const Cycle out = cycle(cosine_frame(), QUANTIZE, 65535);
    for (int n = 0; n < 256; ++n) {
        const double expect = (n < 64 || n >= 192) ? 0.9 : -0.9;  // phases 0 and 1/2
        EXPECT_NEAR(out[n], expect, 0.01) << n;
    }
    // At half amount q = 2 + 1022 / 32 = 33 levels: the phases snap to 33 steps.
    const Cycle half = cycle(cosine_frame(), QUANTIZE, 32768);
    EXPECT_LT(max_error(half, [](double p) { return cosine_at(std::round(p * 33) / 33); }), 0.012);
}

TEST(OscWarp, SyncRatioRaisesThePitch) {
    for (int ratio : {2, 3, 5}) {
        const int amount = int(std::lround(std::cbrt((ratio - 1) / 15.0) * 65536));
        const Cycle out = cycle(sine_frame(), SYNC, amount);
        EXPECT_EQ(strongest_harmonic(out), ratio) << ratio;
        EXPECT_NEAR(harmonic(out.s, ratio), 0.9, 0.02) << ratio;
    }
    const Cycle full = cycle(sine_frame(), SYNC, 65535);
    EXPECT_EQ(strongest_harmonic(full), 16);
}

TEST(OscWarp, SyncCorrectsTheJumpWhereTheCycleRestarts) {
    // Ratio 1.5 on a cosine: the synced read ends at phase 1/2 (-0.9) and restarts at 0 (+0.9).
    // The sample on the restart meets both sides half way; one further on is the plain read.
    const int amount = int(std::lround(std::cbrt(0.5 / 15) * 65536));
    const Cycle out = cycle(cosine_frame(), SYNC, amount);
    EXPECT_NEAR(out[0], 0.0, 0.03);
    EXPECT_NEAR(out[1], cosine_at(1.5 / 256), 0.02);
    EXPECT_NEAR(out[128], cosine_at(0.75), 0.02);
}

TEST(OscWarp, SyncWindowsFadeTheCycleEnds) {
    const Cycle win = cycle(cosine_frame(), SYNC_WIN, 0);
    EXPECT_LT(max_error(win, [](double p) { return cosine_at(p) * std::sin(kPi * p); }), 0.01);
    const Cycle half = cycle(cosine_frame(), SYNC_HALF_WIN, 0);
    auto w = [](double p) {
        const double q = p < 0.5 ? p : 1 - p;
        return q < 0.25 ? std::sin(2 * kPi * q) : 1.0;
    };
    EXPECT_LT(max_error(half, [&](double p) { return cosine_at(p) * w(p); }), 0.01);
}

TEST(OscWarp, SyncInTheVoiceKeepsThePeriodAndRaisesThePartials) {
    Voice v;
    v.slots[0] = sine_frame().view();
    v.patch.set(A_WARP, SYNC);
    v.patch.set(A_AMT, uint32_t(std::lround(std::cbrt(2 / 15.0) * 65536)));  // ratio 3
    v.start();
    const auto out = v.render(1 << 15, 57);
    EXPECT_NEAR(tone(out[BUS_FILTER_L], 660), 0.9, 0.03);
    EXPECT_LT(tone(out[BUS_FILTER_L], 220), 0.02);
}

TEST(OscWarp, PhaseDistortionWithoutPartnerShiftsThePhase) {
    // With the partner at 0 the phase moves by a^4 x 8 cycles: half a cycle at amount 1/2.
    const Cycle out = cycle(sine_frame(), PD, 32768);
    EXPECT_LT(max_error(out, [](double p) { return -sine_at(p); }), 0.012);
}

TEST(OscWarp, WarpsAreReadWithTheirEdges) {
    // A saw from an edge under ASYM: the jump moves with the phase map but stays band-limited.
    Table t = Table::of(1, [](int) { return Spectrum{}; });
    t.add_edge(0, 0, 8128);
    const Cycle out = cycle(t, ASYM_UP, 32768);  // b = 0.3
    auto ref = [](double p) {
        const double y = p < 0.3 ? p / 0.6 : 0.5 + (p - 0.3) / 1.4;
        return 0.5 - y;
    };
    // Away from the jump's band-limited ripple (8 samples either side) it is the plain saw.
    EXPECT_LT(max_error(out, ref, {0, 1, 2, 3, 4, 5, 6, 7, 248, 249, 250, 251, 252, 253, 254, 255}), 0.03);
    EXPECT_NEAR(out[0], 0.0, 0.01);  // the middle of the jump
}

}  // namespace
