// The distortion: the curves' ranges, the drawn curve against the processed signal, the
// oversampling's alias rejection, the sample hold.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine_fixture.h"
#include "fourier.h"
#include "fx/dist_fold.h"
#include "fx/distortion.h"
#include "fx_test_support.h"
#include "synth/edit_state.h"
#include "synth/patch_read.h"

namespace {

using fx_test::FxPatch;
using fx_test::Signal;
using fx_test::kQ24;

constexpr uint32_t kDrives[] = {0, 4000, 8192, 20000, 40000, 65535};

struct CurveRange {
    uint32_t mode;
    double low, high;
};

// What each curve may reach for inputs from -1 to +1, at every drive.
const CurveRange kRanges[] = {
    {DIST_TUBE, -1, 1},       {DIST_SOFT_CLIP, -1.5, 1.5}, {DIST_HARD_CLIP, -1, 1},   {DIST_DIODE_1, -1, 1},
    {DIST_DIODE_2, -1.08, 1}, {DIST_LINEAR_FOLD, -1, 1},   {DIST_SINE_FOLD, -1, 1},   {DIST_ZERO_SQUARE, -0.9827, 0.9827},
    {DIST_ASYM, -1, 1},       {DIST_RECTIFY, -1, 0},       {DIST_SINE_SHAPER, -1, 1}, {DIST_STOMP_BOX, -1, 1},
    {DIST_TAPE_SAT, -1, 1},   {DIST_SOFT_SAT, -1, 1},
};

TEST(DistortionCurve, EachModeStaysInItsRange) {
    for (const CurveRange& r : kRanges)
        for (uint32_t drive : kDrives) {
            DistShape s = {};
            dist_mode_coeffs(s, r.mode, drive);
            for (int32_t x = -(1 << 24); x <= (1 << 24); x += 997) {
                const double y = dist_shape(s, x) / kQ24;
                ASSERT_GE(y, r.low - 1e-6) << "mode " << r.mode << " drive " << drive << " x " << x / kQ24;
                ASSERT_LE(y, r.high + 1e-6) << "mode " << r.mode << " drive " << drive << " x " << x / kQ24;
            }
        }
}

// A loud signal through every mode at full drive and level, with a resonant filter after the
// shaper, stays bounded: no product wraps round.
TEST(DistortionEffect, LoudInputStaysBounded) {
    for (uint32_t mode = DIST_TUBE; mode < DIST_MODE_COUNT; ++mode)
        for (uint32_t filter : {DIST_FILTER_PRE, DIST_FILTER_POST}) {
            FxPatch p({{DIST_MODE, int32_t(mode)}, {DIST_DRIVE, 65535}, {DIST_LEVEL, 65535}, {DIST_MIX, 40000},
                       {DIST_FILTER, int32_t(filter)}, {DIST_BW, 65535}, {DIST_LPHP, 32768}});
            DistState st = {};
            dist_setup(st, p.b, 0, true);
            Signal left = fx_test::sine(8192, 3100, 4.0), right = fx_test::sine(8192, 210, 4.0);
            fx_test::run_blocks([&](int32_t* l, int32_t* r, int32_t n) { dist_process(st, l, r, n); }, left, &right);
            // Level 100% is 4x: the bound is 4x the input, and a wrapped product would go far beyond.
            EXPECT_LT(fx_test::peak(left), 16.5) << "mode " << mode;
            EXPECT_LT(fx_test::peak(right), 16.5) << "mode " << mode;
        }
}

double wet_scale(uint32_t mode) {
    if (mode == DIST_LINEAR_FOLD || mode == DIST_SINE_FOLD) return 0.1764;
    return 0.25;
}

class DistortionDrawn : public Engine {};

// The editor's curve is what the effect does: a slow ramp from -0.5 to +0.5 (doubled before the
// shaper) at full mix and 50% level leaves as the curve times the mode's wet scale and 4 L^2 = 1.
TEST_F(DistortionDrawn, CurveMatchesASlowRampThroughTheEffect) {
    constexpr int32_t kFrames = 1 << 17, kPoints = 97, kLate = 2;
    for (uint32_t mode = DIST_TUBE; mode < DIST_MODE_COUNT; ++mode) {
        // DOWNSAMPLE holds instead of shaping; SINE SHAPER's DC tracker removes a ramp this slow.
        if (mode == DIST_DOWNSAMPLE || mode == DIST_SINE_SHAPER) continue;
        sw_set_value(DIST_MODE, int32_t(mode * 65535 / 15));
        sw_set_value(DIST_DRIVE, 12000);
        ASSERT_EQ(patch_u8(edit().image, DIST_MODE), mode);
        const std::vector<int32_t> curve(sw_dist_curve(kPoints), sw_dist_curve(kPoints) + kPoints);

        FxPatch p({{DIST_MODE, int32_t(mode)}, {DIST_DRIVE, 12000}, {DIST_MIX, 65535}, {DIST_LEVEL, 32768}});
        DistState st = {};
        dist_setup(st, p.b, 0, true);
        Signal ramp(kFrames);
        for (int32_t t = 0; t < kFrames; ++t) ramp[size_t(t)] = int32_t(-kQ24 / 2 + kQ24 * t / (kFrames - 1));
        fx_test::run_blocks([&](int32_t* l, int32_t* r, int32_t n) { dist_process(st, l, r, n); }, ramp);

        // The first eighth lets the shaper's filters (and SINE SHAPER's DC tracker) settle.
        for (int32_t i = kPoints / 8; i < kPoints - 1; ++i) {
            const int32_t t = int32_t(std::lround(double(i) / (kPoints - 1) * (kFrames - 1))) + kLate;
            EXPECT_NEAR(ramp[size_t(t)] / kQ24 / wet_scale(mode), curve[size_t(i)] / kQ24, 0.03)
                << "mode " << mode << " point " << i;
        }
    }
}

TEST_F(DistortionDrawn, OffAndDownsampleDrawTheIdentity) {
    for (uint32_t mode : {0u, uint32_t(DIST_DOWNSAMPLE)}) {
        sw_set_value(DIST_MODE, int32_t(mode * 65535 / 15));
        sw_set_value(DIST_DRIVE, 65535);
        const int32_t* curve = sw_dist_curve(97);
        for (int32_t i = 0; i < 97; ++i) EXPECT_NEAR(curve[i] / kQ24, i / 48.0 - 1, 1e-6) << "mode " << mode;
    }
}

// Power around the bins of one set of frequencies (each +-3 bins).
double power_near(const std::vector<double>& p, const std::vector<size_t>& bins) {
    double sum = 0;
    for (size_t b : bins)
        for (size_t k = b - 3; k <= b + 3; ++k) sum += p[k];
    return sum;
}

// A sine of `bin` cycles in the analysed 16384 frames, hard-clipped: the power at the frequencies
// its odd harmonics above half the rate fold to, relative to the power of those below it (dB).
double alias_ratio_db(size_t bin, uint32_t drive, double amplitude) {
    constexpr size_t kFft = 16384, kSettle = 4096;
    FxPatch p({{DIST_MODE, DIST_HARD_CLIP}, {DIST_DRIVE, int32_t(drive)}, {DIST_MIX, 65535}, {DIST_LEVEL, 65535}});
    DistState st = {};
    dist_setup(st, p.b, 0, true);
    Signal x = fx_test::sine(int32_t(kFft + kSettle), double(bin) * fx_test::kRate / kFft, amplitude);
    fx_test::run_blocks([&](int32_t* l, int32_t* r, int32_t n) { dist_process(st, l, r, n); }, x);
    const std::vector<double> p2 = spectrum::power(std::vector<double>(x.begin() + kSettle, x.end()));
    std::vector<size_t> harmonics, aliases;
    for (size_t h = 3; h < 200; h += 2) {
        const size_t at = (h * bin) % kFft;
        const size_t folded = at < kFft / 2 ? at : kFft - at;
        if (folded < 8 || folded > kFft / 2 - 8) continue;
        (h * bin < kFft / 2 ? harmonics : aliases).push_back(folded);
    }
    return 10 * std::log10(power_near(p2, aliases) / power_near(p2, harmonics));
}

// A 3 kHz sine hard-clipped: shaping at twice the rate removes the harmonics above half the rate
// before they fold back, so the folded frequencies carry far less power than the harmonics that
// belong below half the rate (about -33 dB; shaping at the base rate gives about -21 dB).
TEST(DistortionEffect, OversamplingKeepsAliasesDown) { EXPECT_LT(alias_ratio_db(1100, 30000, 1.0), -28.0); }

// DOWNSAMPLE takes a new sample every hold + 1 frames, hold = 88 d^2 rounded.
TEST(DistortionEffect, DownsampleHoldsForTheDriveSquared) {
    struct Case {
        int32_t drive, run;
    };
    for (const Case c : {Case{0, 1}, Case{32768, 23}, Case{65535, 89}}) {
        FxPatch p({{DIST_MODE, DIST_DOWNSAMPLE}, {DIST_DRIVE, c.drive}, {DIST_MIX, 65535}, {DIST_LEVEL, 32768}});
        DistState st = {};
        dist_setup(st, p.b, 0, true);
        Signal ramp(1024);
        for (size_t t = 0; t < ramp.size(); ++t) ramp[t] = int32_t(1000 * (t + 1));
        fx_test::run_blocks([&](int32_t* l, int32_t* r, int32_t n) { dist_process(st, l, r, n); }, ramp);
        std::vector<int32_t> runs{1};
        for (size_t t = 1; t < ramp.size(); ++t) {
            if (std::abs(ramp[t] - ramp[t - 1]) < 100) ++runs.back();  // the dry path leaves a trace at full mix
            else runs.push_back(1);
        }
        for (size_t i = 1; i + 1 < runs.size(); ++i) ASSERT_EQ(runs[i], c.run) << "drive " << c.drive << " run " << i;
    }
}

}  // namespace

namespace {

// DIODE 1 changes law at drive 8192: a block whose drive moves from 4000 to 20000 glides to the
// knee up to the frame where a straight ramp would reach it (128 x 4192 / 16000 = 33), then on to
// the target: the same as two blocks, one set to the knee and one to the target.
TEST(DistortionEffect, DiodeDriveCrossingTheKneeRunsInTwoParts) {
    auto patch = [](uint32_t drive) {
        return FxPatch({{DIST_MODE, DIST_DIODE_1}, {DIST_DRIVE, int32_t(drive)}, {DIST_MIX, 65535}, {DIST_LEVEL, 32768}});
    };
    DistState whole = {}, parts = {};
    for (DistState* st : {&whole, &parts}) {
        dist_setup(*st, patch(4000).b, 0, true);
        Signal warm = fx_test::sine(128, 1000, 0.9);
        dist_process(*st, warm.data(), nullptr, 128);
    }
    Signal a = fx_test::sine(128, 700, 0.9), b = a;
    dist_setup(whole, patch(20000).b, 0, false);
    dist_process(whole, a.data(), nullptr, 128);
    dist_setup(parts, patch(DIODE_1_KNEE_DRIVE).b, 0, false);
    dist_process(parts, b.data(), nullptr, 33);
    dist_setup(parts, patch(20000).b, 0, false);
    dist_process(parts, b.data() + 33, nullptr, 128 - 33);
    EXPECT_EQ(a, b);
}

}  // namespace

namespace {

// The distortion's filter, heard through TAPE SAT. at drive 0 (which passes the signal): its
// low-pass (LP/HP 0) keeps a tone well below the corner (330 Hz at FREQ 50%) and cuts one well
// above; its high-pass (LP/HP 100%) does the reverse. Pre-gain x2, wet scale 0.25: the pass
// band leaves at half the level.
TEST(DistortionEffect, FilterPassesItsBandAndCutsTheOther) {
    struct Case {
        int32_t position, lphp;
        double hz, gain_low, gain_high;
    };
    for (const Case c : {Case{DIST_FILTER_PRE, 0, 40, 0.45, 0.55}, Case{DIST_FILTER_PRE, 0, 6000, 0, 0.02},
                         Case{DIST_FILTER_POST, 65535, 40, 0, 0.02}, Case{DIST_FILTER_POST, 65535, 6000, 0.45, 0.55}}) {
        FxPatch p({{DIST_MODE, DIST_TAPE_SAT}, {DIST_DRIVE, 0}, {DIST_MIX, 65535}, {DIST_LEVEL, 32768},
                   {DIST_FILTER, c.position}, {DIST_FREQ, 32768}, {DIST_BW, 0}, {DIST_LPHP, c.lphp}});
        DistState st = {};
        dist_setup(st, p.b, 0, true);
        Signal x = fx_test::sine(1 << 15, c.hz, 0.1);
        fx_test::run_blocks([&](int32_t* l, int32_t* r, int32_t n) { dist_process(st, l, r, n); }, x);
        const double gain = spectrum::tone(Signal(x.end() - 16384, x.end()), c.hz, fx_test::kRate) / kQ24 / 0.1;
        EXPECT_GE(gain, c.gain_low) << c.hz << " Hz, LP/HP " << c.lphp;
        EXPECT_LE(gain, c.gain_high) << c.hz << " Hz, LP/HP " << c.lphp;
    }
}

}  // namespace

namespace {

// A drive change glides over the next block instead of jumping: a steady input through HARD
// CLIP rises frame by frame from the old drive's level to the new one's, which it holds after.
TEST(DistortionEffect, DriveChangeGlidesOverOneBlock) {
    auto patch = [](int32_t drive) {
        return FxPatch({{DIST_MODE, DIST_HARD_CLIP}, {DIST_DRIVE, drive}, {DIST_MIX, 65535}, {DIST_LEVEL, 32768}});
    };
    DistState st = {};
    dist_setup(st, patch(0).b, 0, true);
    Signal steady(512, int32_t(0.2 * kQ24));
    dist_process(st, steady.data(), nullptr, 256);
    dist_setup(st, patch(40000).b, 0, false);
    dist_process(st, steady.data() + 256, nullptr, 128);
    dist_process(st, steady.data() + 384, nullptr, 128);
    const double before = steady[255] / kQ24, after = steady[511] / kQ24;
    EXPECT_NEAR(before, 0.1, 0.002);  // 0.2 doubled, not clipped at drive 0, times the wet scale 0.25
    EXPECT_GT(after, before * 1.5);
    for (size_t t = 257; t < 384; ++t) EXPECT_GT(steady[t], steady[t - 1]) << "frame " << t - 256;
    EXPECT_LT(steady[300] / kQ24, (before + after) / 2);
    EXPECT_NEAR(steady[383] / kQ24, after, 0.002);
}

}  // namespace

namespace {

// One point of the drawn curve is the curve at input 0, the middle of a 97-point drawing.
TEST_F(DistortionDrawn, OnePointIsTheCurveAtZero) {
    for (uint32_t mode : {uint32_t(DIST_TUBE), uint32_t(DIST_ASYM), uint32_t(DIST_RECTIFY)}) {
        sw_set_value(DIST_MODE, int32_t(mode * 65535 / 15));
        sw_set_value(DIST_DRIVE, 30000);
        const int32_t middle = sw_dist_curve(97)[48];
        EXPECT_EQ(sw_dist_curve(1)[0], middle) << "mode " << mode;
        EXPECT_NE(sw_dist_curve(2)[0], middle) << "mode " << mode << ": two points start at -1";
    }
}

// Folding ends inside -1..1 for every Q16 value, the widest ones included.
TEST(DistortionFold, EveryInputEndsInsideFullScale) {
    for (const FoldLaw* law : {&FOLD_LINEAR, &FOLD_SINE})
        for (int64_t u = INT32_MIN; u <= INT32_MAX; u += 65521) {
            const int32_t a = fold_q16(int32_t(u), *law);
            EXPECT_LE(std::abs(a), 65536) << u;
            if (std::abs(a) > 65536) return;
        }
    for (int32_t u : {INT32_MAX, INT32_MIN, INT32_MIN + 1, -INT32_MAX / 3})
        EXPECT_LE(std::abs(fold_q16(u, FOLD_LINEAR)), 65536) << u;
}

// The filter's band-pass (LP/HP 50%, narrow) peaks at the frequency the FREQ knob shows: 329.6 Hz
// (note 64) at 50%, 1318.5 Hz (note 88) at 65%; an octave either side it is far weaker.
TEST(DistortionEffect, FilterCornerIsTheKnobsFrequency) {
    struct Case { int32_t freq; double hz; };
    for (const Case c : {Case{32768, 329.63}, Case{int32_t(88.0 / 128 * 65536), 1318.5}}) {
        double gain[3];
        const double at[3] = {c.hz, c.hz / 2, c.hz * 2};
        for (int32_t k = 0; k < 3; ++k) {
            FxPatch p({{DIST_MODE, DIST_TAPE_SAT}, {DIST_DRIVE, 0}, {DIST_MIX, 65535}, {DIST_LEVEL, 32768},
                       {DIST_FILTER, DIST_FILTER_PRE}, {DIST_FREQ, c.freq}, {DIST_BW, 60000}, {DIST_LPHP, 32768}});
            DistState st = {};
            dist_setup(st, p.b, 0, true);
            Signal x = fx_test::sine(1 << 15, at[k], 0.05);
            fx_test::run_blocks([&](int32_t* l, int32_t* r, int32_t n) { dist_process(st, l, r, n); }, x);
            gain[k] = spectrum::tone(Signal(x.end() - 16384, x.end()), at[k], fx_test::kRate);
        }
        EXPECT_GT(gain[0], 3 * gain[1]) << c.hz;
        EXPECT_GT(gain[0], 3 * gain[2]) << c.hz;
    }
}

}  // namespace
