// Unison voices: detune spread and range, stereo width and blend, level, pan, fades and routing.
#include <gtest/gtest.h>

#include <cmath>

#include "osc_test_support.h"

using namespace osc_test;

namespace {


// Fraction of the signal's energy within 2 Hz of f.
double energy_near(const std::vector<double>& x, double f) {
    const std::vector<double> p = power(x);
    // The entries of p are taken as evenly spaced from 0 Hz to half of kRate, which makes one bin
    // kRate / (2 size) wide.
    const double bin = kRate / double(2 * p.size());
    double near = 0, all = 0;
    // Bin 0 stays out of both sums, so a constant offset does not change the share.
    for (size_t k = 1; k < p.size(); ++k) {
        all += p[k];
        // The window is one bin wider than 2 Hz, so a tone that falls between two bins still
        // counts.
        if (std::fabs(double(k) * bin - f) <= 2.0 + bin) near += p[k];
    }
    // A silent signal gives 0 / 0, and the NaN fails the EXPECT_GT made on it.
    return near / all;
}

// The pan curve f(x) = 0.70797 x (x + 1.41589) and the unison loudness 2^-(1 + 0.041527 N).
double pan_curve(double x) { return 0.70797 * x * (x + 1.41589); }
// About 0.472 for two voices and 0.459 for three. The tests with one voice expect a plain 0.9, so
// a single voice does not take this factor.
double unison_loudness(int n) { return std::pow(2.0, -(1 + 0.041527 * n)); }

TEST(OscUnison, OneVoiceWithAnyDetuneIsASingleVoiceAtTheOscillatorPitch) {
    for (uint32_t detune : {0u, 32768u, 65535u}) {
        Voice v = sine_voice();
        v.patch.set(A_DETUNE, detune);
        // With 48 semitones of range, a voice wrongly spread at full detune would land four
        // octaves away, at 27.5 or 7040 Hz.
        v.patch.set(A_RANGE, 48);
        v.start();
        const auto out = v.render(1 << 15, 69);
        EXPECT_GT(energy_near(out[BUS_FILTER_L], 440.0), 0.999) << detune;
        EXPECT_NEAR(tone(out[BUS_FILTER_L], 440.0), 0.9, 0.01) << detune;
    }
}

TEST(OscUnison, RangeZeroMakesDetuneDoNothing) {
    for (int n : {2, 3, 8}) {
        Voice v = sine_voice();
        v.patch.set(A_UNISON, n);
        v.patch.set(A_DETUNE, 65535);
        v.patch.set(A_RANGE, 0);
        v.start();
        const auto out = v.render(1 << 15, 69);
        // A share of energy is independent of level, so the check holds whatever amplitude the
        // coinciding voices add up to.
        EXPECT_GT(energy_near(out[BUS_FILTER_L], 440.0), 0.999) << n;
    }
}

TEST(OscUnison, DetuneSpreadsTheVoicesOverTheRange) {
    // Spread = detune^2.5 of the range, from -1 to +1 across the voices.
    struct Case { int n; uint32_t detune; int range; };
    const Case cases[] = {{2, 65535, 12}, {3, 65535, 7}, {2, 32768, 12}, {5, 65535, 4}};
    for (const Case& c : cases) {
        Voice v = sine_voice();
        v.patch.set(A_UNISON, c.n);
        v.patch.set(A_DETUNE, c.detune);
        v.patch.set(A_RANGE, c.range);
        // At width centre the left bus carries the whole set of voices, so one channel is enough
        // to look at.
        v.patch.set(A_WIDTH, 0x8000);
        v.start();
        const auto out = v.render(1 << 16, 69);
        // For detune 32768 and range 12 this is 0.5^2.5 x 12 = 2.12 semitones, so the two voices
        // sit near 389 and 497 Hz.
        const double spread = std::pow(c.detune / 65535.0, 2.5) * c.range;
        double total = 0;
        for (int i = 0; i < c.n; ++i) {
            // Three voices give -1, 0, +1. The division needs at least two voices, which each case
            // has.
            const double s = 2.0 * i / (c.n - 1) - 1;
            // The shares may be added because the windows do not overlap: the closest voices, five
            // over 4 semitones, are still over 40 Hz apart.
            total += energy_near(out[BUS_FILTER_L], freq_of_note(69 + s * spread));
        }
        EXPECT_GT(total, 0.999) << c.n << " " << c.detune << " " << c.range;
    }
}

TEST(OscUnison, TwoVoicesFollowTheWidth) {
    // Voice 0 (detuned down, 220 Hz) gets (f(1 - w), f(w)), voice 1 (880 Hz) the mirror.
    const double g = unison_loudness(2) * 0.9;
    struct Case { uint32_t width; double w; };
    // f is 0 at 0, 0.678 at 1/2 and 1.710 at 1. Full width therefore puts the low voice only on
    // the right at 0.425 x 1.710 = 0.727, width 0 puts it only on the left, and the centre gives
    // 0.288 for both voices on both sides.
    const Case cases[] = {{0x8000, 0.5}, {0xffff, 1.0}, {0, 0.0}};
    for (const Case& c : cases) {
        Voice v = sine_voice();
        v.patch.set(A_UNISON, 2);
        v.patch.set(A_DETUNE, 65535);
        v.patch.set(A_RANGE, 12);
        v.patch.set(A_WIDTH, c.width);
        v.start();
        const auto out = v.render(1 << 15, 69);
        const auto& l = out[BUS_FILTER_L];
        const auto& r = out[BUS_FILTER_R];
        EXPECT_NEAR(tone(l, 220), g * pan_curve(1 - c.w), 0.01) << c.width;
        EXPECT_NEAR(tone(r, 220), g * pan_curve(c.w), 0.01) << c.width;
        EXPECT_NEAR(tone(l, 880), g * pan_curve(c.w), 0.01) << c.width;
        EXPECT_NEAR(tone(r, 880), g * pan_curve(1 - c.w), 0.01) << c.width;
    }
}

TEST(OscUnison, WidthCentreIsMonoAndTheTableSaysSo) {
    Voice v = sine_voice();
    v.patch.set(A_UNISON, 2);
    v.patch.set(A_DETUNE, 65535);
    v.patch.set(A_WIDTH, 0x8000);
    v.start();
    // The flag is read before any render, so it has to come out of start(). A changed width needs
    // another start() to show up in it.
    EXPECT_FALSE(v.tables[0].stereo);
    const auto out = v.render(4096, 69);
    // The two channels must match exactly, not just closely. ASSERT stops at the first difference
    // instead of reporting thousands.
    for (size_t i = 0; i < out[0].size(); ++i) ASSERT_EQ(out[BUS_FILTER_L][i], out[BUS_FILTER_R][i]);
    v.patch.set(A_WIDTH, 0x9000);
    v.start();
    EXPECT_TRUE(v.tables[0].stereo);
}

TEST(OscUnison, BlendMovesLevelBetweenCentreAndSides) {
    // Three voices at width centre: the middle one 0.95795 c, the sides p s = 0.95795 s.
    for (uint32_t blend : {0u, 32768u, 65535u}) {
        Voice v = sine_voice();
        v.patch.set(A_UNISON, 3);
        v.patch.set(A_DETUNE, 65535);
        v.patch.set(A_RANGE, 12);
        v.patch.set(A_WIDTH, 0x8000);
        v.patch.set(A_BLEND, blend);
        v.start();
        const auto out = v.render(1 << 15, 69);
        const double b = std::pow(blend / 65535.0, 2);
        // Blend 0 gives c = 0.998 and s = 0.044, so the sides are never quite silent. Blend 32768
        // gives b = 1/4, c = 0.859 and s = 0.319; full blend gives 0.444 and 0.591.
        const double c = 0.99785 - 0.55366 * b, s = 0.04437 + (1.28410 - 0.73764 * b) * b;
        const double g = unison_loudness(3) * 0.9 * 0.95795;
        EXPECT_NEAR(tone(out[BUS_FILTER_L], 440), g * c, 0.01) << blend;
        EXPECT_NEAR(tone(out[BUS_FILTER_L], 220), g * s, 0.01) << blend;
        EXPECT_NEAR(tone(out[BUS_FILTER_R], 880), g * s, 0.01) << blend;
    }
}

TEST(OscUnison, SideVoicesAlternateAndMiddlePairSwapsWithBitOneOfTheCount) {
    // At full width q = 0: a voice on (q s, p s) or (q c, p c) is hard right, one on (p s, q s)
    // hard left. Voices in pitch order; +1 right, -1 left, 0 the centred middle voice.
    struct Case { int n; std::vector<int> side; };
    // In the even counts the lower voice of the middle pair is right for 4 and 8, where bit 1 of
    // the count is clear, and left for 6, where it is set. The voices outside the pair go right on
    // even indexes and left on odd ones.
    const Case cases[] = {
        {3, {+1, 0, -1}},
        {4, {+1, +1, -1, -1}},
        {6, {+1, -1, -1, +1, +1, -1}},
        {8, {+1, -1, +1, +1, -1, -1, +1, -1}},
    };
    for (const Case& c : cases) {
        Voice v = sine_voice();
        v.patch.set(A_UNISON, c.n);
        v.patch.set(A_DETUNE, 65535);
        v.patch.set(A_RANGE, 24);
        v.patch.set(A_WIDTH, 0xffff);
        // A blend between the ends keeps both the centre and the side voices loud enough to
        // compare: c is about 0.79 and s about 0.42.
        v.patch.set(A_BLEND, 40000);
        v.start();
        const auto out = v.render(1 << 16, 69);
        for (int i = 0; i < c.n; ++i) {
            const double f = freq_of_note(69 + 24 * (2.0 * i / (c.n - 1) - 1));
            const double l = tone(out[BUS_FILTER_L], f), r = tone(out[BUS_FILTER_R], f);
            const int side = c.side[size_t(i)];
            if (side > 0) {
                // The strict comparison also fails for a voice missing from both channels, since 0
                // is not less than 0.
                EXPECT_LT(l, 0.02 * r) << c.n << " voice " << i;
            } else if (side < 0) {
                EXPECT_LT(r, 0.02 * l) << c.n << " voice " << i;
            } else {
                EXPECT_NEAR(l, r, 0.01) << c.n << " voice " << i;
            }
        }
    }
}

TEST(OscUnison, LevelIsSquared) {
    for (uint32_t level : {65535u, 32768u, 16384u, 0u}) {
        Voice v = sine_voice();
        v.patch.set(A_LEVEL, level);
        v.start();
        const auto out = v.render(8192, 69);
        // Half level gives 0.9 / 4 = 0.225 and quarter level 0.9 / 16 = 0.056.
        EXPECT_NEAR(tone(out[BUS_FILTER_L], 440), 0.9 * std::pow(level / 65536.0, 2), 0.005) << level;
    }
}

TEST(OscUnison, StaticPanUsesTheVoicePanLaw) {
    // left = (1 - x + k) 1.6557, right = (x + k) 1.6557, k = 0.41589 x (1 - x).
    for (uint32_t pan : {0u, 0x4000u, 0x8000u, 0xc000u, 0xffffu}) {
        Voice v = sine_voice();
        v.patch.set(A_PAN, pan);
        v.start();
        const auto out = v.render(8192, 69);
        // In the centre k = 0.104 and both gains are 1. At pan 0 the left gain is 1.6557, so the
        // sine reaches 1.49 and the output must be able to go beyond 1 without clipping.
        const double x = pan / 65536.0, k = 0.41589 * x * (1 - x);
        EXPECT_NEAR(tone(out[BUS_FILTER_L], 440), 0.9 * (1 - x + k) * 1.6557, 0.01) << pan;
        EXPECT_NEAR(tone(out[BUS_FILTER_R], 440), 0.9 * (x + k) * 1.6557, 0.01) << pan;
    }
}

TEST(OscUnison, ModulatedLevelPanDetuneAndBlendComeFromTheSubBlock) {
    Voice v = sine_voice();
    v.level_modulated[0] = v.pan_modulated[0] = true;
    // If this value were used, the sound would be on the left, where the test expects near
    // silence.
    v.patch.set(A_PAN, 0);  // ignored: the pan is modulated
    v.patch.set(A_UNISON, 3);
    v.patch.set(A_RANGE, 12);
    v.patch.set(A_WIDTH, 0x8000);
    v.start();
    const auto out = v.render(1 << 15, 69, [](OscFrameInput& in) {
        in.level_q15[0] = 16384;   // half
        in.pan[0] = 0xffff;        // hard right
        in.spread_q16[0] = 65536;  // full detune: voices at 220, 440, 880
        in.blend_q16[0] = 65536;   // all to the sides
    });
    // The modulated level counts as a plain factor of 0.5. Unlike the patch level it is not
    // squared here.
    const double g = unison_loudness(3) * 0.9 * 0.95795 * 0.5 * 1.6557;
    EXPECT_LT(tone(out[BUS_FILTER_L], 440), 0.002);
    EXPECT_NEAR(tone(out[BUS_FILTER_R], 440), g * (0.99785 - 0.55366), 0.01);
    EXPECT_NEAR(tone(out[BUS_FILTER_R], 220), g * (0.04437 + 1.28410 - 0.73764), 0.01);
}

TEST(OscUnison, FadeGainScalesTheOscillator) {
    for (int fade : {32768, 16384, 0}) {
        Voice v = sine_voice();
        v.start();
        const auto out = v.render(8192, 69, [fade](OscFrameInput& in) { in.fade_q15[0] = fade; });
        // The fade is linear with 32768 as unity: 16384 gives 0.45.
        EXPECT_NEAR(tone(out[BUS_FILTER_L], 440), 0.9 * fade / 32768.0, 0.005) << fade;
    }
}

TEST(OscUnison, RoutingAndMonoBuffers) {
    Voice v = sine_voice();
    v.patch.set(FILTER_A, 0);
    v.start();
    auto out = v.render(4096, 69);
    EXPECT_EQ(peak_abs(out[BUS_FILTER_L]), 0.0);
    EXPECT_NEAR(tone(out[BUS_DRY_L], 440), 0.9, 0.01);
    EXPECT_NEAR(tone(out[BUS_DRY_R], 440), 0.9, 0.01);
    // No new start() is needed: the same note goes on, now with its signal in the left dry buffer
    // only and at an unchanged level.
    v.stereo = false;
    out = v.render(4096, 69);
    EXPECT_NEAR(tone(out[BUS_DRY_L], 440), 0.9, 0.01);
    EXPECT_EQ(peak_abs(out[BUS_DRY_R]), 0.0);
}

TEST(OscUnison, OscillatorBAndBadIndexes) {
    Voice v;
    v.slots[1] = sine_frame().view();
    v.patch.set(A_LEVEL, 0);
    v.patch.set(B_LEVEL, 65535);
    v.patch.set(B_OCT, 1);
    v.start();
    const auto out = v.render(1 << 15, 69);
    EXPECT_NEAR(peak_hz(out[BUS_FILTER_L]), 880.0, 0.05);
    UnisonTable t;
    // Only 0 and 1 are oscillators, so 2 is the first index past the end. Such an index must give
    // a table with one silent voice.
    for (int osc : {-1, 2, 1000}) {
        unison_setup(t, v.patch.b, osc, false, false);
        EXPECT_EQ(t.count, 1);
        EXPECT_EQ(t.gain_l_q15[0], 0);
        EXPECT_EQ(t.gain_r_q15[0], 0);
    }
}

}  // namespace
