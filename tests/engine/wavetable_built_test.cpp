// Tables the engine builds itself: the cellular automata and the oscillators' additive tables.
#include "wavetable_fixture.h"

#include <algorithm>

#include "wavetable/additive_tables.h"
#include "wavetable/band_tables.h"

namespace {

using spectrum::dft;
using spectrum::Harmonic;
using AutomatonTables = WavetableEngine;
using AdditiveTables = WavetableEngine;

// Has the engine compute its own tables into an oscillator's slot, then measures the harmonics of
// the samples it finds there. The automaton tests work out the live cells separately and compare
// spectra, the additive tests set harmonic levels and modes and look at the frames that result,
// and the last test follows a kick's pitch from frame to frame. The build advances only as sp_poll
// is called, so a test publishes its parameters, names the table and polls until settled before it
// reads a frame. Table 112 is built from oscillator A's harmonics and 113 from B's.
constexpr double kPi = 3.14159265358979323846;
// The largest tables here have 64 frames, which allows one poll for each. poll_until_settled
// returns 65 if the build never settles, so comparing its result with kPolls catches that.
constexpr int kPolls = 64;

// ---- Automata ----------------------------------------------------------------------------------

struct Automaton {
    int rule, width, wrap, seed, seed2, zoom, rotate;
};

// Entry k describes table 58 + k. A seed2 of 255 means there is no second seed cell.
const Automaton kAutomata[6] = {
    {90, 127, 1, 63, 255, 0, 0}, {90, 64, 1, 32, 255, 1, 0}, {60, 64, 0, 0, 255, 0, 1},
    {150, 127, 1, 63, 255, 0, 0}, {90, 127, 1, 42, 84, 0, 0}, {30, 127, 1, 63, 255, 0, 0},
};

std::vector<int> next_generation(const Automaton& a, const std::vector<int>& row) {
    std::vector<int> out(row.size());
    const int w = a.width;
    for (int i = 0; i < w; ++i) {
        int l = i > 0 ? row[i - 1] : a.wrap ? row[w - 1] : 0;
        int r = i < w - 1 ? row[i + 1] : a.wrap ? row[0] : 0;
        // The left, own and right cells form a number from 0 to 7 that picks a bit of the rule.
        // Rule 90 has bits 1, 3, 4 and 6 set, so a cell with only its left neighbour live (4)
        // turns on, and one with both neighbours live (5) stays off.
        out[i] = (a.rule >> (l * 4 + row[i] * 2 + r)) & 1;
    }
    return out;
}

// Which harmonics 1..127 of frame f are on.
std::vector<bool> live_harmonics(const Automaton& a, int f) {
    std::vector<int> row(a.width, 0);
    row[a.seed] = 1;
    if (a.seed2 != 255) row[a.seed2] = 1;
    std::vector<bool> on(128, false);
    // Rotated, a frame follows one cell through time: harmonic c is on if cell f is live in
    // generation c - 1.
    if (a.rotate) {
        for (int c = 1; c <= 127; ++c) {
            on[c] = row[f] == 1;
            row = next_generation(a, row);
        }
        return on;
    }
    // Frames run backwards in time, so frame 63 is the seed row and frame 0 the oldest generation.
    // Zoom gives each generation two frames and each cell two harmonics: frames 62 and 63 both
    // show the seed row, and cell 32 becomes harmonics 65 and 66.
    const int generations = a.zoom ? (63 - f) / 2 : 63 - f;
    for (int g = 0; g < generations; ++g) row = next_generation(a, row);
    for (int c = 1; c <= 127; ++c) {
        int cell = a.zoom ? (c - 1) / 2 : c - 1;
        on[c] = cell < a.width && row[cell] == 1;
    }
    return on;
}

TEST_F(AutomatonTables, EachFrameHoldsTheLiveCellsOfItsRowAsHarmonics) {
    for (int k = 0; k < 6; ++k) {
        name_table(0, 58 + k);
        ASSERT_LE(poll_until_settled(kPolls), kPolls);
        for (int f : {0, 1, 17, 40, 62, 63}) {
            SCOPED_TRACE(testing::Message() << "table " << 58 + k << " frame " << f);
            const std::vector<bool> on = live_harmonics(kAutomata[k], f);
            const std::vector<int8_t> x = level(0, 0, f);
            // The frame's gain is its own; find it from the harmonics that are on.
            std::vector<double> gains;
            for (int c = 1; c <= 127; ++c) {
                if (!on[c]) continue;
                const double expected = 32767 * std::pow(c, -0.8) * VORNA_EMPH[c] / 16384.0;
                gains.push_back(dft(x, c).amplitude / expected);
            }
            ASSERT_FALSE(gains.empty());
            std::sort(gains.begin(), gains.end());
            // The median keeps a single wrong harmonic from shifting the gain, so that harmonic
            // fails its own check below and does not drag the others with it.
            const double gain = gains[gains.size() / 2];
            for (int c = 1; c <= 127; ++c) {
                const Harmonic got = dft(x, c);
                if (!on[c]) {
                    EXPECT_LT(got.amplitude, 0.7) << "harmonic " << c << " should be off";
                    continue;
                }
                const double w = 32767 * std::pow(c, -0.8) * VORNA_EMPH[c] / 16384.0 * gain;
                // Phase grows with the square of c, in steps of 1/1024 turn; adding 63 rounds the
                // division by 127. Harmonic 1 gets 575 / 127 = 4 steps, and harmonic 16 gets 1032,
                // which wraps to 8.
                const double phase = 2 * kPi * ((c * c * 512 + 63) / 127 % 1024) / 1024.0;
                // Together the two parts say that the harmonic is w * sin(phase - x), which runs
                // backwards from its starting phase.
                EXPECT_NEAR(got.cos_part, w * std::sin(phase), 0.8) << "harmonic " << c;
                EXPECT_NEAR(got.sin_part, -w * std::cos(phase), 0.8) << "harmonic " << c;
            }
        }
    }
}

TEST_F(AutomatonTables, FramesUseTheFullRange) {
    name_table(0, 63);
    poll_until_settled(kPolls);
    for (int f = 0; f < 64; f += 9) {
        int peak = 0;
        // The loudest sample may lie in any level, so the peak is taken over them all.
        for (int L = 0; L < TABLE_LEVELS; ++L)
            for (int8_t s : level(0, L, f)) peak = std::max(peak, std::abs(int(s)));
        EXPECT_GE(peak, 120) << f;
    }
}

// ---- Additive tables ---------------------------------------------------------------------------

void set_levels(int osc, const std::vector<int>& levels) {
    // Levels left out are set to zero, so nothing from an earlier mix sounds. Index 0 is the
    // fundamental.
    for (int h = 0; h < 24; ++h) sw_set_harm(osc, h, h < int(levels.size()) ? levels[h] : 0, 0);
    sw_publish();
}

enum { kSingle = 0, kAutoWarp = 1, kSweep = 2 };

TEST_F(AdditiveTables, OneHarmonicGivesASineAtEveryLevel) {
    set_levels(0, {255});
    name_table(0, 112);
    ASSERT_LE(poll_until_settled(kPolls), kPolls);
    ASSERT_EQ(sw_table_frames(112), 1);
    EXPECT_EQ(sw_table_scale(112), 4096);
    for (int L = 0; L < TABLE_LEVELS; ++L) {
        const std::vector<int8_t> x = level(0, L, 0);
        // 0.8 of full scale at the knob's centre, lifted by the level's pre-emphasis.
        const double expected = 0.8 * 127 * VORNA_EMPH[256 / kLevelLength[L]] / 16384.0;
        EXPECT_NEAR(dft(x, 1).sin_part, expected, 1.0) << "level " << L;
        EXPECT_NEAR(dft(x, 1).cos_part, 0.0, 1.0) << "level " << L;
        for (int h = 2; h < kLevelLength[L] / 2; ++h) EXPECT_LT(dft(x, h).amplitude, 0.7) << "level " << L << " h " << h;
    }
}

TEST_F(AdditiveTables, PhasesTurnTheHarmonics) {
    // With the fundamental at zero, harmonic 3 is alone and gets the full 0.8 * 127 = 101.6 after
    // normalisation.
    sw_set_harm(0, 0, 0, 0);
    sw_set_harm(0, 2, 255, 64);  // harmonic 3 a quarter cycle on: a cosine
    sw_publish();
    name_table(0, 112);
    poll_until_settled(kPolls);
    const Harmonic h3 = dft(level(0, 0, 0), 3);
    EXPECT_NEAR(h3.cos_part, 0.8 * 127, 1.5);
    EXPECT_NEAR(h3.sin_part, 0.0, 1.0);
}

TEST_F(AdditiveTables, AnyMixPeaksAtFourFifthsOfFullScale) {
    const std::vector<int> mixes[] = {{255, 128, 85, 64, 51}, {0, 0, 255, 0, 200, 0, 90}, {30, 255, 255, 255, 255, 255, 255, 255, 255, 255}};
    for (const auto& mix : mixes) {
        set_levels(0, mix);
        name_table(0, 112);
        poll_until_settled(kPolls);
        int peak = 0;
        for (int8_t s : level(0, 0, 0)) peak = std::max(peak, std::abs(int(s)));
        EXPECT_NEAR(peak, 0.8 * 127, 3.0);
    }
}

TEST_F(AdditiveTables, AllLevelsZeroBuildSilence) {
    // A silent mix has no peak to normalise by, and must still give a complete table of zeros.
    set_levels(0, {});
    apply(A_HARM_MODE, {kSweep});
    name_table(0, 112);
    ASSERT_LE(poll_until_settled(kPolls), kPolls);
    ASSERT_EQ(sw_table_frames(112), 32);
    for (int f = 0; f < 32; ++f)
        for (int L = 0; L < TABLE_LEVELS; ++L)
            for (int8_t s : level(0, L, f)) ASSERT_EQ(s, 0);
}

TEST_F(AdditiveTables, FramesCountZeroUntilBuiltThenFollowTheMode) {
    EXPECT_EQ(sw_table_frames(112), 0);
    EXPECT_EQ(sw_table_frames(113), 0);
    name_table(0, 112);
    EXPECT_EQ(sw_table_frames(112), 0) << "the first step starts the build";
    poll_until_settled(kPolls);
    EXPECT_EQ(sw_table_frames(112), 1);
    EXPECT_EQ(sw_slot_table(0), 112);
    // The frame choice n gives 8 << n frames, except in single mode, which has one frame whatever
    // the choice. The build may take no more polls than there are frames.
    const struct { int mode, frames_choice, frames; } cases[] = {
        {kSweep, 0, 8}, {kSweep, 1, 16}, {kAutoWarp, 2, 32}, {kAutoWarp, 3, 64}, {kSingle, 3, 1},
    };
    for (const auto& c : cases) {
        apply(A_HARM_MODE, {uint8_t(c.mode)});
        apply(A_HARM_FRAMES, {uint8_t(c.frames_choice)});
        EXPECT_LE(poll_until_settled(kPolls), c.frames);
        EXPECT_EQ(sw_table_frames(112), c.frames);
        EXPECT_EQ(table_slot(0).frames, c.frames);
    }
    EXPECT_EQ(sw_table_frames(113), 0) << "oscillator B never built its own";
}

TEST_F(AdditiveTables, SweepStartsFromTheFundamentalAlone) {
    set_levels(0, std::vector<int>(24, 255));
    apply(A_HARM_MODE, {kSweep});
    apply(A_HARM_START, {0, 0});
    apply(A_HARM_END, {0xff, 0xff});
    name_table(0, 112);
    poll_until_settled(kPolls);
    const int last = sw_table_frames(112) - 1;
    const std::vector<int8_t> first = level(0, 0, 0), top = level(0, 0, last);
    EXPECT_GT(dft(first, 1).amplitude, 4.0);  // the mix of 24 is normalised, so each is small
    // Rounding to 8 bits leaves traces in harmonics that are off, so the limit is 0.7 and not
    // zero.
    for (int h = 2; h <= 24; ++h) EXPECT_LT(dft(first, h).amplitude, 0.7) << h;
    for (int h = 1; h <= 24; ++h) EXPECT_GT(dft(top, h).amplitude, 1.0) << h;
    for (int h = 25; h < 128; ++h) EXPECT_LT(dft(top, h).amplitude, 0.7) << h;
}

TEST_F(AdditiveTables, AnEditRebuildsFrameByFrameWhileTheTablePlays) {
    set_levels(0, {255, 0, 255});
    apply(A_HARM_MODE, {kSweep});
    apply(A_HARM_FRAMES, {0});  // 8 frames
    name_table(0, 112);
    poll_until_settled(kPolls);
    ASSERT_EQ(sw_slot_table(0), 112);
    set_levels(0, {0, 255});
    int polls = 0;
    while (!sp_poll()) {
        ++polls;
        EXPECT_TRUE(table_slot_ready(0, 112)) << "the old frames keep playing";
        // The slot gives no table number during the rebuild, although its frames can still be
        // played.
        EXPECT_EQ(sw_slot_table(0), -1);
        ASSERT_LT(polls, 8);
    }
    // One frame is built per poll: seven polls report unfinished work and the eighth, which ends
    // the loop, completes frame 7.
    EXPECT_EQ(polls, 7);
    EXPECT_EQ(sw_slot_table(0), 112);
    const std::vector<int8_t> last = level(0, 0, 7);
    EXPECT_LT(dft(last, 1).amplitude, 0.7);
    EXPECT_GT(dft(last, 2).amplitude, 50.0);
}

TEST_F(AdditiveTables, OscillatorBBuildsFromItsOwnHarmonics) {
    set_levels(0, {255});
    set_levels(1, {0, 0, 0, 255});
    name_table(0, 112);
    name_table(1, 113);
    poll_until_settled(kPolls);
    EXPECT_EQ(sw_slot_table(1), 113);
    EXPECT_GT(dft(level(1, 0, 0), 4).amplitude, 90.0);
    EXPECT_GT(dft(level(0, 0, 0), 1).amplitude, 90.0);
    EXPECT_LT(dft(level(1, 0, 0), 1).amplitude, 0.7);
}

// A stand-in warp: amount 0 plays the frame as it is, any other amount plays it twice per cycle.
int g_warp_mode_seen = -1;
std::vector<int> g_amounts_seen;
void octave_warp(const TableSlotView& slot, int32_t, int32_t mode, int32_t amount, int16_t out[256]) {
    g_warp_mode_seen = mode;
    g_amounts_seen.push_back(amount);
    // Reading at 2 * n moves harmonic 1 to harmonic 2, which lets the test tell warped frames from
    // plain ones. The factor 256 brings 8-bit samples to 16-bit range, at most 127 * 256 = 32512.
    for (int n = 0; n < 256; ++n) out[n] = int16_t(slot.data[amount ? (2 * n) % 256 : n] * 256);
}

TEST_F(AdditiveTables, AutoWarpFramesGoThroughTheOscillatorsWarp) {
    set_levels(0, {255});
    apply(A_HARM_MODE, {kAutoWarp});
    apply(A_HARM_FRAMES, {0});  // 8 frames
    apply(A_HARM_WARP, {6});
    name_table(0, 112);
    // Set before the first poll, because the frames are rendered during polling. It is taken out
    // again ahead of the assertions, since a failed ASSERT leaves the test at once and would keep
    // it installed.
    additive_set_warp_render(octave_warp);
    poll_until_settled(kPolls);
    additive_set_warp_render(nullptr);
    ASSERT_EQ(sw_table_frames(112), 8);
    EXPECT_EQ(g_warp_mode_seen, 6);
    ASSERT_EQ(g_amounts_seen.size(), 8u);
    EXPECT_EQ(g_amounts_seen.front(), 0) << "the first frame sits at START";
    EXPECT_EQ(g_amounts_seen.back(), 65535) << "the last at END";
    EXPECT_GT(dft(level(0, 0, 0), 1).amplitude, 90.0);
    EXPECT_LT(dft(level(0, 0, 0), 2).amplitude, 1.0);
    EXPECT_GT(dft(level(0, 0, 7), 2).amplitude, 90.0);
    EXPECT_LT(dft(level(0, 0, 7), 1).amplitude, 1.0);
}

TEST_F(AdditiveTables, AutoWarpSweepsTheWarpAcrossTheFrames) {
    set_levels(0, {255});
    apply(A_HARM_MODE, {kAutoWarp});
    apply(A_HARM_FRAMES, {0});
    name_table(0, 112);  // the default HARM WARP is SYNC
    poll_until_settled(kPolls);
    ASSERT_EQ(sw_table_frames(112), 8);
    EXPECT_GT(dft(level(0, 0, 0), 1).amplitude, 90.0) << "the first frame is the plain sine";
    EXPECT_LT(dft(level(0, 0, 0), 2).amplitude, 2.0);
    EXPECT_NE(level(0, 0, 7), level(0, 0, 0));
    EXPECT_GT(dft(level(0, 0, 7), 16).amplitude, 50.0)
        << "the last frame is the sine synced at the full ratio of 16: its 16th harmonic";
}

TEST_F(AdditiveTables, GainAboveTheCentreDrivesIntoClipping) {
    set_levels(0, {255});
    apply(A_HARM_GAIN, {0xff, 0xff});
    name_table(0, 112);
    poll_until_settled(kPolls);
    int at_top = 0;
    for (int8_t s : level(0, 0, 0)) at_top += std::abs(int(s)) == 127;
    // A sine 16 times full scale is beyond the limit for about 96 percent of its cycle, some 246
    // of 256 samples, so half is an easy bound.
    EXPECT_GT(at_top, 128) << "about 16 times louder than full scale: mostly clipped";
}

}  // namespace

namespace {

// ---- ICANHASKICK -------------------------------------------------------------------------------

using spectrum::dft;
using KickTable = WavetableEngine;

// Only a strictly larger amplitude replaces the best, so a tie goes to the lower harmonic and
// silence gives 1.
int strongest_harmonic(const std::vector<int8_t>& x) {
    int best = 1;
    for (int h = 2; h < 64; ++h)
        if (dft(x, h).amplitude > dft(x, best).amplitude) best = h;
    return best;
}

// The sum includes h0 itself.
double energy_above(const std::vector<int8_t>& x, int h0) {
    double e = 0;
    for (int h = h0; h < 128; ++h) e += std::pow(dft(x, h).amplitude, 2);
    return e;
}

TEST_F(KickTable, ItsPitchFallsOntoTheNoteAndItsClickDiesAway) {
    name_table(0, 30);
    ASSERT_LE(poll_until_settled(kPolls), kPolls);
    EXPECT_EQ(sw_table_scale(30), 5120);
    EXPECT_EQ(sw_table_frames(30), 64);
    // Higher than any result of strongest_harmonic, which ends at 63, so frame 0 passes. After
    // that the pitch may hold or fall but not rise.
    int previous = 1000;
    for (int f = 0; f < 64; ++f) {
        const int pitch = strongest_harmonic(level(0, 0, f));
        EXPECT_LE(pitch, previous) << "frame " << f;
        previous = pitch;
    }
    EXPECT_GE(strongest_harmonic(level(0, 0, 0)), 6);
    EXPECT_EQ(strongest_harmonic(level(0, 0, 63)), 1);
    EXPECT_GT(energy_above(level(0, 0, 0), 20), 100.0) << "the click";
    EXPECT_LT(energy_above(level(0, 0, 63), 20), 1.0) << "the tail";
}

}  // namespace
