// The EQ: a peak's gain at its frequency, the shelves' gain beyond their corners, the pass
// types, and no change at 0 dB.
#include <gtest/gtest.h>

#include <cmath>

#include "fourier.h"
#include "fx/eq.h"
#include "fx_test_support.h"

namespace {

using fx_test::FxPatch;

// FREQ knob to Hz: 21.533203 2^(9.85917 F).
double eq_hz(int32_t knob) { return 21.533203 * std::pow(2.0, 9.85917 * knob / 65535.0); }
// GAIN knob for a gain in dB: dB = 48 G / 65535 - 24.
int32_t gain_knob(double db) { return int32_t(std::lround((db + 24) * 65535 / 48)); }

// The level of a sine at hz after the EQ, against the sine, in dB.
double response_db(const FxPatch& p, double hz) {
    EqState st = {};
    eq_setup(st, p.b, 0, true);
    fx_test::Signal x = fx_test::sine(1 << 15, hz, 0.25);
    fx_test::run_blocks([&](int32_t* l, int32_t* r, int32_t n) { eq_process(st, l, r, n); }, x);
    const fx_test::Signal tail(x.end() - 16384, x.end());
    return 20 * std::log10(spectrum::tone(tail, hz, fx_test::kRate) / fx_test::kQ24 / 0.25);
}

struct Case {
    osc_test::PatchFields fields;
    double hz, db, tolerance;
};

TEST(Eq, GainAtTheBandFrequencyIsGain) {
    const Case cases[] = {
        // Peaks: the gain at the centre.
        {{{EQ_TYPE1, EQ_PEAK}, {EQ_FREQ1, 32768}, {EQ_GAIN1, 65535}}, eq_hz(32768), 24, 0.2},
        {{{EQ_TYPE1, EQ_PEAK}, {EQ_FREQ1, 32768}, {EQ_GAIN1, gain_knob(12)}}, eq_hz(32768), 12, 0.2},
        {{{EQ_TYPE1, EQ_PEAK}, {EQ_FREQ1, 20000}, {EQ_GAIN1, 0}}, eq_hz(20000), -24, 0.2},
        {{{EQ_TYPE2, EQ_PEAK}, {EQ_FREQ2, 50000}, {EQ_GAIN2, gain_knob(-12)}}, eq_hz(50000), -12, 0.2},
        // Shelves: the gain well beyond the corner (210 Hz and 2 kHz), none well inside.
        {{{EQ_TYPE1, EQ_SHELF}, {EQ_GAIN1, gain_knob(12)}}, 25, 12, 0.5},
        {{{EQ_TYPE1, EQ_SHELF}, {EQ_GAIN1, gain_knob(12)}}, 8000, 0, 0.2},
        {{{EQ_TYPE2, EQ_SHELF}, {EQ_GAIN2, gain_knob(-12)}}, 18000, -12, 0.5},
        {{{EQ_TYPE2, EQ_SHELF}, {EQ_GAIN2, gain_knob(-12)}}, 100, 0, 0.2},
        // Pass types at 1 kHz: the pass band is flat.
        {{{EQ_TYPE1, EQ_PASS}, {EQ_FREQ1, 36805}}, 12000, 0, 0.5},
        {{{EQ_TYPE2, EQ_PASS}, {EQ_FREQ2, 36805}}, 80, 0, 0.5},
    };
    for (const Case& c : cases) EXPECT_NEAR(response_db(FxPatch(c.fields), c.hz), c.db, c.tolerance) << c.hz << " Hz";
}

TEST(Eq, PassTypesCutTheirStopBand) {
    ASSERT_NEAR(eq_hz(36805), 1000, 50);
    EXPECT_LT(response_db(FxPatch({{EQ_TYPE1, EQ_PASS}, {EQ_FREQ1, 36805}}), 100), -30);
    EXPECT_LT(response_db(FxPatch({{EQ_TYPE2, EQ_PASS}, {EQ_FREQ2, 36805}}), 10000), -30);
}

// At 0 dB (GAIN 50%, in fact +0.0004 dB) shelves and peaks leave the signal as it is.
TEST(Eq, FlatAtZeroDecibels) {
    for (int32_t type1 : {EQ_SHELF, EQ_PEAK})
        for (int32_t type2 : {EQ_SHELF, EQ_PEAK})
            for (double hz : {40.0, 210.0, 2000.0, 15000.0}) {
                const FxPatch p({{EQ_TYPE1, type1}, {EQ_TYPE2, type2}, {EQ_GAIN1, 32768}, {EQ_GAIN2, 32768}});
                EXPECT_NEAR(response_db(p, hz), 0, 0.01) << "types " << type1 << "/" << type2 << " " << hz << " Hz";
            }
}

}  // namespace
