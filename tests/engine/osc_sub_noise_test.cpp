// Sub oscillator shapes, octaves and level; noise colours, pitch, level and fixed seed.
#include <gtest/gtest.h>

#include <cmath>

#include "osc_test_support.h"

using namespace osc_test;

namespace {

// 0x5429 is 21545, which gives 0.6575. This is the magnitude only: sample-by-sample tests add the
// minus sign themselves, as amplitude measures don't show it.
constexpr double kSubGain = 0x5429 / 32768.0;  // the sub's output factor (it is inverted)

TEST(OscSub, OctaveTransposesTheNote) {
    for (int oct : {-4, -1, 0, 1, 2}) {
        Voice v = sub_voice(SUB_SINE, oct);
        v.start();
        const auto out = v.render(1 << 16, 69);
        EXPECT_NEAR(peak_hz(out[BUS_FILTER_L]), 440.0 * std::pow(2.0, oct), 0.05) << oct;
    }
}

TEST(OscSub, ShapesHaveTheirHarmonics) {
    // At 220 Hz; amplitudes as fractions of full scale, after the sub's 0.6575.
    const double w = 0x451eb852 / 4294967296.0;  // the pulse's width
    // Harmonic k of a pulse swinging between -1 and 1, times its own output factor. With w = 0.27,
    // k = 1 gives 1.273 x 0.750 x 0.746 = 0.713. The sine turns negative from k = 4, hence fabs:
    // tone measures amplitude without sign.
    auto pulse = [w](int k) { return 4 / (kPi * k) * std::fabs(std::sin(kPi * k * w)) * 0x5f7e / 32768.0; };
    struct Case { int shape; double h[5]; };
    const Case cases[] = {
        {SUB_SINE, {1.0, 0, 0, 0, 0}},
        {SUB_TRIANGLE, {8 / (kPi * kPi) * 1.2194, 0, 8 / (9 * kPi * kPi) * 1.2194, 0, 8 / (25 * kPi * kPi) * 1.2194}},
        {SUB_SQUARE, {4 / kPi * 0.6803, 0, 4 / (3 * kPi) * 0.6803, 0, 4 / (5 * kPi) * 0.6803}},
        {SUB_SAW, {2 / kPi * 1.1422, 1 / kPi * 1.1422, 2 / (3 * kPi) * 1.1422, 1 / (2 * kPi) * 1.1422, 2 / (5 * kPi) * 1.1422}},
        {SUB_ROUND_RECT, {1.0, 0x2b2 / 32768.0, 0x62 / 32768.0, 0xbd / 32768.0, 0x2a9 / 32768.0}},
        {SUB_PULSE, {pulse(1), pulse(2), pulse(3), pulse(4), pulse(5)}},
    };
    for (const Case& c : cases) {
        Voice v = sub_voice(c.shape, 0);
        v.start();
        const auto out = v.render(1 << 15, 57);
        // The tolerance is absolute, so a 0 in the table means the harmonic must stay below 0.004
        // of full scale.
        for (int k = 1; k <= 5; ++k)
            EXPECT_NEAR(tone(out[BUS_FILTER_L], 220.0 * k), c.h[k - 1] * kSubGain, 0.004)
                << "shape " << c.shape << " harmonic " << k;
    }
}

TEST(OscSub, SubIsInvertedAndStartsAtPhaseZero) {
    Voice v = sub_voice(SUB_SINE, 0);
    v.start();
    const auto out = v.render(32, 69);
    // Sample 0 must be 0 and sample 1 about -0.041, which pins both sign and start phase. The 32
    // samples span two sub-blocks, so the phase must also carry across the border.
    for (int n = 0; n < 32; ++n)
        EXPECT_NEAR(out[BUS_FILTER_L][size_t(n)], -kSubGain * std::sin(2 * kPi * 440 * n / kRate), 0.002) << n;
}

TEST(OscSub, LevelIsLinearAndOutOfRangeShapesAreSilent) {
    for (uint32_t level : {65535u, 32768u, 8192u}) {
        Voice v = sub_voice(SUB_SINE, 0);
        v.patch.set(SUB_LEVEL, level);
        v.start();
        const auto out = v.render(8192, 69);
        EXPECT_NEAR(tone(out[BUS_FILTER_L], 440), kSubGain * level / 65536.0, 0.003) << level;
    }
    for (int shape : {6, 200, 255}) {
        Voice v = sub_voice(shape, 0);
        v.start();
        EXPECT_EQ(peak_abs(v.render(256, 69)[BUS_FILTER_L]), 0.0) << shape;
    }
}

TEST(OscSub, RoutingPitchModulationAndTheCapAtHalfTheRate) {
    Voice v = sub_voice(SUB_SINE, 0);
    v.patch.set(FILTER_S, 0);
    v.start();
    // 1 << 24 is one octave in Q24, taking 440 Hz to 880 Hz. render copies the patch input afresh
    // for each sub-block, so the edit is applied every time.
    auto out = v.render(1 << 16, 69, [](OscFrameInput& in) { in.sub_pitch_oct_q24 = 1 << 24; });
    EXPECT_EQ(peak_abs(out[BUS_FILTER_L]), 0.0);
    EXPECT_NEAR(peak_hz(out[BUS_DRY_L]), 880.0, 0.05);
    EXPECT_NEAR(peak_hz(out[BUS_DRY_R]), 880.0, 0.05);
    // Four octaves above note 127: held at half the rate, where a sine from phase 0 reads 0.
    Voice high = sub_voice(SUB_SINE, 4);
    high.start();
    out = high.render(4096, 127);
    // Note 127 is 12.5 kHz, and four octaves up would be about 200 kHz. Held at half a cycle per
    // sample, the sine is read only at phases 0 and 1/2, both zero.
    EXPECT_LT(peak_abs(out[BUS_FILTER_L]), 0.01);
}

TEST(OscSub, SilentSubStillRuns) {
    // Rendered at level 0 for 1000 samples, then heard: it carries on from where it would be.
    Voice v = sub_voice(SUB_SINE, 0);
    v.patch.set(SUB_LEVEL, 0);
    v.start();
    auto silent = v.render(1000, 69);
    EXPECT_EQ(peak_abs(silent[BUS_FILTER_L]), 0.0);
    // The level is raised through the input, because another start would reset the phase. After
    // 1000 samples the phase is 9.973 cycles, so the first sample is about +0.11, where a
    // restarted sine would give 0.
    const auto out = v.render(8, 69, [](OscFrameInput& in) { in.sub_level_q15 = 32767; });
    for (int n = 0; n < 8; ++n)
        EXPECT_NEAR(out[BUS_FILTER_L][size_t(n)], -kSubGain * std::sin(2 * kPi * 440 * (1000 + n) / kRate), 0.002);
}

// Callers may still change fields of the returned voice, but must do so before start, which is
// what applies the patch.
Voice noise_voice(int color) {
    Voice v = bare_voice();
    v.patch.set(NOISE_COLOR, color);
    v.patch.set(NOISE_LEVEL, 65535);
    return v;
}

// The white noise sequence from the fixed seed, at full level (0.4 of full scale).
std::vector<double> reference_white(int n) {
    std::vector<double> out;
    uint32_t s = 0x9e3779b9;
    // The generator steps before each value is taken, so the seed itself is never heard. The top
    // 16 bits, read as signed, give the sample.
    for (int i = 0; i < n; ++i) out.push_back((int32_t(xs(s)) >> 16) / 32768.0 * 0.4);
    return out;
}

TEST(OscNoise, FreshVoiceRestartsFromItsSeed) {
    const std::vector<double> ref = reference_white(64);
    for (int round = 0; round < 3; ++round) {
        Voice v = noise_voice(NOISE_WHITE);
        v.start();
        // Round 0 renders nothing; rounds 1 and 2 advance the generator by 100 and 200 samples,
        // which the fresh start must undo.
        v.render(100 * round, 69);  // play a while, then start fresh again
        v.start(true);
        const auto out = v.render(64, 69);
        for (int n = 0; n < 64; ++n) EXPECT_NEAR(out[BUS_FILTER_L][size_t(n)], ref[size_t(n)], 1e-4) << n;
    }
}

TEST(OscNoise, RestartedVoiceCarriesOn) {
    const std::vector<double> ref = reference_white(96);
    Voice v = noise_voice(NOISE_WHITE);
    v.start();
    v.render(32, 69);
    v.start(false);
    const auto out = v.render(64, 69);
    for (int n = 0; n < 64; ++n) EXPECT_NEAR(out[BUS_FILTER_L][size_t(n)], ref[size_t(32 + n)], 1e-4) << n;
}

// Mean spectral power density in a frequency band.
double band(const std::vector<double>& p, double lo, double hi) {
    const double bin = kRate / double(2 * p.size());
    double s = 0;
    int k = 0;
    // Both end bins are included. lo must lie below half the sample rate, or no bin is counted and
    // the mean becomes 0 / 0.
    for (size_t i = size_t(lo / bin); i <= size_t(hi / bin) && i < p.size(); ++i, ++k) s += p[i];
    return s / k;
}

TEST(OscNoise, ColoursTiltTheSpectrum) {
    // Power density at 100..300 Hz over 12..16 kHz, in dB.
    struct Case { int color; double lo_db, hi_db; };
    // The band centres, 200 Hz and 14 kHz, are about 6.1 octaves apart. Ideal pink at -3 dB per
    // octave thus tilts about 18 dB, brown about 37 and blue about -18; the limits leave room
    // around these.
    const Case cases[] = {
        {NOISE_WHITE, -1.5, 1.5},
        {NOISE_PINK, 8, 30},
        {NOISE_BROWN, 30, 70},
        {NOISE_BLUE, -60, -15},
        {99, -1.5, 1.5},  // unknown colours are white
    };
    for (const Case& c : cases) {
        Voice v = noise_voice(c.color);
        v.start();
        const auto out = v.render(1 << 18, 69);
        const std::vector<double> p = power(out[BUS_FILTER_L]);
        const double tilt = 10 * std::log10(band(p, 100, 300) / band(p, 12000, 16000));
        EXPECT_GT(tilt, c.lo_db) << "colour " << c.color;
        EXPECT_LT(tilt, c.hi_db) << "colour " << c.color;
    }
}

TEST(OscNoise, CrushHoldsSixSamplesCountedFromEachSubBlock) {
    Voice v = noise_voice(NOISE_CRUSH);
    v.start();
    const auto out = v.render(64, 69);
    const auto& x = out[BUS_FILTER_L];
    for (int block = 0; block < 4; ++block) {
        const size_t at = size_t(block * 16);
        // The hold count restarts with each 16-sample sub-block, so the runs are 6, 6 and a
        // cut-off 4.
        for (size_t run : {size_t(0), size_t(6), size_t(12)}) {
            const size_t len = run == 12 ? 4 : 6;
            for (size_t k = 1; k < len; ++k) EXPECT_EQ(x[at + run + k], x[at + run]) << block << " " << run;
            // Run 0 is left out because in block 0 there is no sample before it to compare with.
            if (run) {
                EXPECT_NE(x[at + run], x[at + run - 1]) << block << " " << run;
            }
        }
    }
}

TEST(OscNoise, PitchAboveOneOctaveUpStaysThere) {
    // Both voices start from the same seed, so equal samples mean equal noise rates.
    Voice a = noise_voice(NOISE_WHITE), b = noise_voice(NOISE_WHITE);
    a.patch.set(NOISE_PITCH, 40960);
    b.patch.set(NOISE_PITCH, 60000);
    a.start();
    b.start();
    const auto x = a.render(512, 69), y = b.render(512, 69);
    for (size_t n = 0; n < 512; ++n) ASSERT_EQ(x[0][n], y[0][n]) << n;
}

TEST(OscNoise, LowerPitchDarkensTheNoise) {
    // Eight octaves down: new values every 256 samples, interpolated: almost nothing up high.
    Voice v = noise_voice(NOISE_WHITE);
    v.patch.set(NOISE_PITCH, 16384);
    v.start();
    const auto out = v.render(1 << 17, 69);
    const std::vector<double> p = power(out[BUS_FILTER_L]);
    // A new value every 256 samples is about 172 per second, so 10..60 Hz lies below half that
    // rate and 2..4 kHz far above it.
    EXPECT_GT(10 * std::log10(band(p, 10, 60) / band(p, 2000, 4000)), 40.0);
}

TEST(OscNoise, LevelIsSquaredAndRoutable) {
    Voice v = noise_voice(NOISE_WHITE);
    v.patch.set(NOISE_LEVEL, 32768);
    v.patch.set(FILTER_N, 0);
    v.start();
    const auto out = v.render(64, 69);
    const std::vector<double> ref = reference_white(64);
    EXPECT_EQ(peak_abs(out[BUS_FILTER_L]), 0.0);
    for (int n = 0; n < 64; ++n) {
        // Level 32768 is one half, and squared it gives the quarter.
        EXPECT_NEAR(out[BUS_DRY_L][size_t(n)], ref[size_t(n)] / 4, 1e-4) << n;
        EXPECT_EQ(out[BUS_DRY_L][size_t(n)], out[BUS_DRY_R][size_t(n)]) << n;
    }
}

TEST(OscNoise, SilentNoiseKeepsItsState) {
    // Sub and noise both at level 0: nothing is drawn, so the noise still starts at its seed.
    Voice v = noise_voice(NOISE_WHITE);
    v.patch.set(NOISE_LEVEL, 0);
    v.start();
    v.render(500, 69);
    // Had the generator run during the silence, these samples would be 500 draws further on. The
    // sub differs: its phase does advance while silent.
    const auto out = v.render(16, 69, [](OscFrameInput& in) { in.noise_level_q15 = 32767; });
    const std::vector<double> ref = reference_white(16);
    for (int n = 0; n < 16; ++n) EXPECT_NEAR(out[BUS_FILTER_L][size_t(n)], ref[size_t(n)], 1e-4) << n;
}

}  // namespace
