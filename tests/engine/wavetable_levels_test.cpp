// The level builder: layout of a frame's levels, band limits, pre-emphasis and analysis.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fourier.h"
#include "wavetable/band_tables.h"
#include "wavetable/level_builder.h"

namespace {

// Checks how a spectrum becomes the six band-limited levels of a frame, and how samples are turned
// back into a spectrum. The tests fill a Spectrum, build a frame into a block, either with
// build_frame or with render_levels followed by store_levels, and inspect the bytes or their
// harmonics. Gains are in units of 2^-22, so a gain of 2^14 makes 256 spectrum units one sample
// step. The splitting into two calls lets a test choose the gain from the rendered peak before
// anything is stored.
constexpr double kPi = 3.14159265358979323846;

using spectrum::dft;
using spectrum::Harmonic;

// A saw-like spectrum: every harmonic at 1/h, sine phase.
Spectrum saw_spectrum(int32_t amplitude) {
    Spectrum s;
    spectrum_clear(&s);
    for (int h = 1; h <= SPECTRUM_HARMONICS; ++h) s.s[h] = amplitude / h;
    return s;
}

const int8_t* level_of(const std::vector<int8_t>& block, int frames, int level, int f) {
    // A block keeps the same level of all frames together, so a level's start is scaled by the
    // frame count. With 2 frames, level 1 of frame 1 starts at 256 * 2 + 128 = 640.
    return block.data() + kLevelStart[level] * frames + f * kLevelLength[level];
}

}  // namespace

TEST(WavetableEmphasis, CheckValues) {
    // 16384 stands for a factor of 1, so the top entry lifts by nearly 2.
    const struct { int index; int value; } cases[] = {
        {0, 16384}, {1, 16384}, {16, 16389}, {32, 16458}, {64, 17448}, {100, 22284}, {127, 32648},
    };
    for (const auto& c : cases) EXPECT_EQ(VORNA_EMPH[c.index], c.value) << "entry " << c.index;
}

TEST(WavetableEmphasis, RisesMonotonically) {
    for (int i = 1; i < EMPH_ENTRIES; ++i) EXPECT_GE(VORNA_EMPH[i], VORNA_EMPH[i - 1]) << i;
}

TEST(WavetableLevels, LayoutPutsEachLevelOfAFrameInItsOwnRange) {
    const struct { int level; int start; int length; int limit; } layout[] = {
        {0, 0, 256, 127}, {1, 256, 128, 63}, {2, 384, 64, 31}, {3, 448, 32, 15}, {4, 480, 32, 8}, {5, 512, 32, 4},
    };
    for (const auto& l : layout) {
        EXPECT_EQ(kLevelStart[l.level], l.start);
        EXPECT_EQ(kLevelLength[l.level], l.length);
        EXPECT_EQ(kLevelHarmonics[l.level], l.limit);
    }
    constexpr int kFrames = 5, kFrame = 3;
    // Samples are clipped at -127, so -128 can serve as the mark of a byte that was not written.
    constexpr int8_t kUntouched = -128;  // never written by the builder
    std::vector<int8_t> block(kFrames * FRAME_BYTES, kUntouched);
    Spectrum s;
    spectrum_clear(&s);
    s.c[1] = 20000;  // a cosine: its first sample is non-zero at every level
    build_frame(s, 1 << 14, block.data(), kFrames, kFrame);
    for (int i = 0; i < kFrames * FRAME_BYTES; ++i) {
        bool inside = false;
        for (const auto& l : layout) {
            int first = l.start * kFrames + kFrame * l.length;
            if (i >= first && i < first + l.length) inside = true;
        }
        // The test works both ways: bytes of frame 3 must be written, and bytes of the other
        // frames must be left alone. In level 1, frame 3 owns bytes 1664 to 1791.
        EXPECT_EQ(block[i] != kUntouched, inside) << "byte " << i;
    }
}

TEST(WavetableLevels, NoLevelHoldsHarmonicsAboveItsLimit) {
    constexpr int kFrames = 2;
    std::vector<int8_t> block(kFrames * FRAME_BYTES, 0);
    Spectrum s = saw_spectrum(200000);
    FrameLevels levels;
    render_levels(s, &levels);
    // Loud, but below clipping at every level.
    int32_t gain = gain_for_peak_q22(levels_peak_q2(levels)) * 9 / 10;
    store_levels(levels, gain, block.data(), kFrames, 1);
    for (int L = 0; L < TABLE_LEVELS; ++L) {
        const int n = kLevelLength[L];
        const int8_t* x = level_of(block, kFrames, L, 1);
        double below = 0, above = 0;
        // The sum runs up to half the level's length, the highest harmonic its samples can hold. A
        // 32-sample level is checked up to 16, though level 5 may carry only 4.
        for (int h = 1; h <= n / 2; ++h) (h <= kLevelHarmonics[L] ? below : above) += dft(x, n, h).power();
        EXPECT_GT(below, 100.0) << "level " << L;
        EXPECT_LT(above, below * 2e-4) << "level " << L;
    }
}

TEST(WavetableLevels, EachHarmonicIsLiftedByItsEmphasis) {
    // One harmonic at a time: its amplitude in level L is the stored amplitude times
    // VORNA_EMPH[h x 256 / length] / 16384, everything else near zero.
    const struct { int level; int h; } cases[] = {{0, 1}, {0, 64}, {0, 100}, {0, 127}, {1, 63}, {2, 31}, {3, 15}, {4, 8}, {5, 4}};
    constexpr int32_t kAmplitude = 16384;
    constexpr int32_t kGain = 1 << 14;  // 2^14 / 2^22: 16384 spectrum units are 64 samples
    for (const auto& c : cases) {
        std::vector<int8_t> block(FRAME_BYTES, 0);
        Spectrum s;
        spectrum_clear(&s);
        s.s[c.h] = kAmplitude;
        build_frame(s, kGain, block.data(), 1, 0);
        const int n = kLevelLength[c.level];
        const int8_t* x = level_of(block, 1, c.level, 0);
        // The index is the harmonic's place relative to the sample rate. Harmonic 4 of a 32-sample
        // level uses entry 32, 16458, and should measure 64 * 16458 / 16384 = 64.3.
        double expected = 64.0 * VORNA_EMPH[c.h * 256 / n] / 16384.0;
        Harmonic got = dft(x, n, c.h);
        EXPECT_NEAR(got.sin_part, expected, 0.6) << "level " << c.level << " harmonic " << c.h;
        EXPECT_NEAR(got.cos_part, 0.0, 0.6) << "level " << c.level << " harmonic " << c.h;
    }
}

TEST(WavetableLevels, SilentSpectrumGivesSilentFrames) {
    // Filled with 5, so the zeros found later must have been written by store_levels.
    std::vector<int8_t> block(FRAME_BYTES, 5);
    Spectrum s;
    spectrum_clear(&s);
    FrameLevels levels;
    render_levels(s, &levels);
    EXPECT_EQ(levels_peak_q2(levels), 0);
    // A peak of zero has to give a gain of zero, as there is nothing to scale up to full range.
    EXPECT_EQ(gain_for_peak_q22(0), 0);
    store_levels(levels, gain_for_peak_q22(0), block.data(), 1, 0);
    for (int8_t v : block) EXPECT_EQ(v, 0);
}

TEST(WavetableLevels, SamplesStayWithinPlusMinus127) {
    std::vector<int8_t> block(FRAME_BYTES, 0);
    Spectrum s = saw_spectrum(SPECTRUM_LIMIT);
    build_frame(s, 1 << 22, block.data(), 1, 0);  // far into clipping
    int lowest = 0;
    for (int8_t v : block) lowest = v < lowest ? v : lowest;
    // Only the lower side needs a check, because an int8_t cannot exceed 127. Equality also proves
    // that clipping was really reached.
    EXPECT_EQ(lowest, -127);
}

TEST(WavetableLevels, AnalysisOfLevelZeroRebuildsTheLowerLevels) {
    // A frame built from a spectrum, analysed from its level 0 and built again, gives the same
    // lower levels within a step of rounding.
    Spectrum s;
    spectrum_clear(&s);
    for (int h = 1; h <= 40; ++h) {
        // Harmonic 1 is at most about 9000 / 256 = 35 steps in either part. A spectrum loud enough
        // to clip level 0 could not be recovered from it.
        s.c[h] = int32_t(9000 * std::cos(h * 0.7) / h);
        s.s[h] = int32_t(9000 * std::sin(h * 1.3) / h);
    }
    std::vector<int8_t> first(FRAME_BYTES), again(FRAME_BYTES);
    build_frame(s, 1 << 14, first.data(), 1, 0);
    Spectrum back;
    analyse_level0(first.data(), &back);
    // ANALYSIS_GAIN_Q22 is the gain that matches analyse_level0's scale; with another gain the
    // second frame would differ in loudness.
    build_frame(back, ANALYSIS_GAIN_Q22, again.data(), 1, 0);
    for (int i = 0; i < FRAME_BYTES; ++i) EXPECT_NEAR(again[i], first[i], 1) << "byte " << i;
}

TEST(WavetableLevels, CycleAnalysisFindsASine) {
    std::vector<int16_t> cycle(256);
    for (int t = 0; t < 256; ++t) cycle[t] = int16_t(std::lround(16384 * std::sin(2 * kPi * 3 * t / 256 + 0.5)));
    Spectrum s;
    analyse_cycle_q15(cycle.data(), &s);
    // 16384 sin(3x + 0.5) = 16384 (sin 3x cos 0.5 + cos 3x sin 0.5)
    EXPECT_NEAR(s.s[3], 16384 * std::cos(0.5), 3);
    EXPECT_NEAR(s.c[3], 16384 * std::sin(0.5), 3);
    for (int h = 1; h <= SPECTRUM_HARMONICS; ++h)
        if (h != 3) {
            EXPECT_LE(std::abs(s.c[h]) + std::abs(s.s[h]), 3) << h;
        }
}
