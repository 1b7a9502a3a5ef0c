// The compressor: the single band's ratio above the threshold, its attack and release, the OTT's
// downward and upward gains per band, its thresholds and its limits in silence.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fourier.h"
#include "fx/compressor.h"
#include "fx_test_support.h"

namespace {

using fx_test::FxPatch;
using fx_test::Signal;
using fx_test::kQ24;

constexpr double kDb = 65536.0;

// A square wave: its level is the same at every sample, so the detector sees a steady level.
Signal square(int32_t frames, double amplitude, int32_t half_period = 10) {
    Signal s(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i)
        s[size_t(i)] = int32_t(std::lround((i / half_period) % 2 ? -amplitude * kQ24 : amplitude * kQ24));
    return s;
}

double db(double v) { return 20 * std::log10(v); }

struct Single {
    CompressorState st = {};
    explicit Single(const osc_test::PatchFields& fields) {
        FxPatch p(fields);
        p.set(COMP_OTT, 0);
        compressor_setup(st, p.b, 0, true);
    }
    void run(Signal& x) {
        fx_test::run_blocks([&](int32_t* l, int32_t* r, int32_t n) { compressor_process(st, l, r, n); }, x);
    }
};

// THRESH 50% is -18.1 dB; a steady level 8 dB above it is cut by 8 (1 - 1/ratio) dB once the
// envelope settles, a level below it passes.
TEST(SingleBandCompressor, CutsTheOvershootByItsRatio) {
    struct Case {
        int32_t ratio_knob;
        double over_db, cut_db;
    };
    const double threshold_db = 20 * std::log10(0.125 + 1074.0 / (1 << 30));
    for (const Case c : {Case{49152, 8, -6}, Case{32768, 8, -4}, Case{65535, 8, -8}, Case{49152, -6, 0}}) {
        Single comp({{OTT_THRESH, 32768}, {COMP_RATIO, c.ratio_knob}, {COMP_ATTACK, 2000}, {COMP_RELEASE, 2000}});
        const double amplitude = std::pow(10, (threshold_db + c.over_db) / 20);
        const Signal in = square(44100, amplitude);
        Signal x = in;
        comp.run(x);
        // The fundamental of the square, out against in, after the envelope settled.
        const double hz = fx_test::kRate / 20;
        const Signal in_tail(in.end() - 8192, in.end()), out_tail(x.end() - 8192, x.end());
        const double cut = db(spectrum::tone(out_tail, hz, fx_test::kRate) / spectrum::tone(in_tail, hz, fx_test::kRate));
        EXPECT_NEAR(cut, c.cut_db, 0.1) << "ratio knob " << c.ratio_knob;
        EXPECT_NEAR(compressor_live(comp.st, true).gain / kDb, c.cut_db, 0.1) << "ratio knob " << c.ratio_knob;
    }
}

// A loud passage after a quiet one: the cut deepens block by block (attack); the quiet passage
// after it: the cut eases block by block back toward none (release).
TEST(SingleBandCompressor, AttackDeepensAndReleaseEasesTheCut) {
    Single comp({{OTT_THRESH, 32768}, {COMP_ATTACK, 30000}, {COMP_RELEASE, 30000}});
    std::vector<double> gains;
    for (double amplitude : {0.05, 1.0, 0.05}) {
        for (int32_t block = 0; block < 100; ++block) {
            Signal x = square(fx_test::kBlock, amplitude);
            comp.run(x);
            gains.push_back(compressor_live(comp.st, true).gain / kDb);
        }
    }
    EXPECT_EQ(gains[99], 0.0);
    for (int32_t i = 101; i < 200; ++i) EXPECT_LT(gains[size_t(i)], gains[size_t(i - 1)]) << "block " << i;
    EXPECT_LT(gains[199], -8.0);
    for (int32_t i = 201; i < 300; ++i) EXPECT_GT(gains[size_t(i)], gains[size_t(i - 1)]) << "block " << i;
    EXPECT_LT(gains[299], 0.0);
    EXPECT_GT(gains[299], gains[199]);
}

struct Band {
    double hz;
    int32_t index;
};
const Band kBands[] = {{55, 0}, {700, 1}, {9000, 2}};
const double kBandWeightDb[] = {4.6, 0, 4.6};

// A sine inside one band, well above that band's downward threshold (-33.8, -30.2, -35.5 dB at
// the default THRESH) is cut; one well below its upward threshold is raised. The tone leaves at
// the gain the meter shows plus the band's weight. (The loud tone is measured without upward
// gain, which would raise the other bands' leakage of it.)
TEST(OttCompressor, CutsLoudAndRaisesQuietBands) {
    for (const Band& band : kBands)
        for (double amplitude : {0.5, 0.001}) {
            CompressorState st = {};
            FxPatch p;
            p.set(COMP_OTT, 1);
            if (amplitude > 0.1) p.set(OTT_UPWARD, 0);
            compressor_setup(st, p.b, 0, true);
            Signal x = fx_test::sine(1 << 16, band.hz, amplitude);
            fx_test::run_blocks([&](int32_t* l, int32_t* r, int32_t n) { compressor_process(st, l, r, n); }, x);
            const CompressorLive live = compressor_live(st, true);
            const double gain_db = live.band_gain[band.index] / kDb;
            if (amplitude > 0.1)
                EXPECT_LT(gain_db, -15) << band.hz << " Hz";
            else
                EXPECT_GT(gain_db, 10) << band.hz << " Hz";
            const Signal tail(x.end() - 16384, x.end());
            const double out = spectrum::tone(tail, band.hz, fx_test::kRate) / kQ24;
            EXPECT_NEAR(db(out / amplitude), gain_db + kBandWeightDb[band.index], 1.5) << band.hz << " Hz";
        }
}

TEST(OttCompressor, ThresholdsFollowThresh) {
    struct Case {
        int32_t knob;
        double down[3];
    };
    for (const Case c : {Case{0, {0, 0, 0}}, Case{32768, {-33.8, -30.2, -35.5}}, Case{65535, {-135.2, -120.8, -142.0}}}) {
        CompressorState st = {};
        FxPatch p;
        p.set(OTT_THRESH, c.knob);
        compressor_setup(st, p.b, 0, true);
        const CompressorLive live = compressor_live(st, true);
        const double up_offset[3] = {7.0, 11.6, 5.3};
        for (int32_t b = 0; b < 3; ++b) {
            EXPECT_NEAR(live.band_down[b] / kDb, c.down[b], 0.05) << "knob " << c.knob << " band " << b;
            EXPECT_NEAR(live.band_up[b] / kDb, c.down[b] - up_offset[b], 0.05) << "knob " << c.knob << " band " << b;
        }
    }
}

// Silence lets every held level fall to the floor (fast at the shortest TIME): the upward gain
// reaches its +36 dB limit at the default UPWARD and stays at 0 dB with UPWARD 0.
TEST(OttCompressor, SilenceRaisesEveryBandToItsLimit) {
    for (const int32_t upward : {49152, 0}) {
        CompressorState st = {};
        FxPatch p;
        p.set(OTT_UPWARD, upward);
        p.set(OTT_TIME, 0);
        compressor_setup(st, p.b, 0, true);
        Signal x(1 << 14, 0);
        fx_test::run_blocks([&](int32_t* l, int32_t* r, int32_t n) { compressor_process(st, l, r, n); }, x);
        const CompressorLive live = compressor_live(st, true);
        for (int32_t b = 0; b < 3; ++b) {
            EXPECT_EQ(live.band_gain[b], upward ? 36 * 65536 : 0) << "band " << b;
            EXPECT_NEAR(live.band_level[b] / kDb, -100 * 6.0206, 0.02) << "band " << b;  // 2^-100
        }
    }
}

// The meters of the compressor that is not running read silence and no gain.
TEST(OttCompressor, MetersOfTheIdleCompressorReadSilence) {
    CompressorState st = {};
    FxPatch p;
    compressor_setup(st, p.b, 0, true);
    Signal x = fx_test::sine(4096, 700, 0.5);
    fx_test::run_blocks([&](int32_t* l, int32_t* r, int32_t n) { compressor_process(st, l, r, n); }, x);
    const CompressorLive on = compressor_live(st, true), off = compressor_live(st, false);
    EXPECT_GT(on.band_level[1], -20 * 65536);
    EXPECT_EQ(on.level, -6553600);
    EXPECT_EQ(on.gain, 0);
    for (int32_t b = 0; b < 3; ++b) {
        EXPECT_EQ(off.band_level[b], -6553600);
        EXPECT_EQ(off.band_gain[b], 0);
    }
}

}  // namespace

namespace {

// Switching COMP_OTT sets the newly chosen compressor up afresh: the single band, chosen again
// after the OTT ran, starts with no cut instead of the cut it had built up.
TEST(Compressor, SwitchingModeClearsTheChosenCompressor) {
    CompressorState st = {};
    FxPatch single({{COMP_OTT, 0}, {OTT_THRESH, 40000}, {COMP_RELEASE, 65535}});
    FxPatch ott({{COMP_OTT, 1}});
    auto run = [&st](int32_t frames) {
        Signal x = square(frames, 1.0);
        fx_test::run_blocks([&](int32_t* l, int32_t* r, int32_t n) { compressor_process(st, l, r, n); }, x);
        return compressor_live(st, true).gain;
    };
    compressor_setup(st, single.b, 0, true);
    ASSERT_LT(run(8192), -10 * 65536);
    compressor_setup(st, single.b, 0, false);  // the same mode: the cut stays
    EXPECT_LT(run(1), -10 * 65536);
    compressor_setup(st, ott.b, 0, false);
    run(128);
    compressor_setup(st, single.b, 0, false);
    EXPECT_GT(run(1), -1 * 65536);
}

}  // namespace
