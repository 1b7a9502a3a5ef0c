// The tabulated ladders "MG LADDER" and "ACID LADDER": their levels against the cutoff, the output
// limits, the smoothing law and the normaliser's Newton step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "filterx/model_filter.h"
#include "model_filter_support.h"

namespace {

using namespace model_test;

TEST(TableLadder, FourPolesAtTheCutoffAndAPeakThereAtHighResonance) {
    for (double fc : {300.0, 1200.0, 4800.0}) {
        const double pass = gain_db(params(FT_MG_LADDER, cutoff_for(fc)), fc / 16);
        EXPECT_NEAR(gain_db(params(FT_MG_LADDER, cutoff_for(fc)), fc) - pass, -12.0, 2.0) << fc;
        const FilterParams resonant = params(FT_MG_LADDER, cutoff_for(fc), 60000);
        EXPECT_GT(gain_db(resonant, fc), gain_db(resonant, fc / 16) + 12.0) << fc;
        EXPECT_GT(gain_db(resonant, fc), gain_db(resonant, fc * 1.25) + 12.0) << fc;
        EXPECT_LT(gain_db(params(FT_ACID_LADDER, cutoff_for(fc)), fc * 4), pass - 30.0) << fc;
    }
}

// The largest output magnitude (Q24) of a type at full drive, resonance and wet on loud input.
int64_t loudest(uint8_t type) {
    ModelFilterState s;
    model_init(s, MODEL_LEFT);
    int64_t peak = 0;
    for (int32_t cutoff : {0x400000, 0xa00000, 0x1000000}) {
        std::vector<int32_t> x = noise(8000, 1 << 26, 21);
        run(s, params(type, cutoff, 65535, 65535, 0, 65535), x);
        for (int32_t v : x) peak = std::max<int64_t>(peak, std::llabs(v));
    }
    return peak;
}

TEST(TableLadder, AcidIsHeldToFullScaleAndTheLadderTo32) {
    EXPECT_EQ(loudest(FT_ACID_LADDER), 1 << 24);
    EXPECT_EQ(loudest(FT_MG_LADDER), 32 << 24);
}

TEST(TableLadder, SmoothingFollowsItsTimeConstant) {
    ModelFilterState s;
    model_init(s, MODEL_LEFT);
    const double rate = 750000.0 / 17.0;
    for (uint16_t fat : {uint16_t(0), uint16_t(40000), uint16_t(65535)}) {
        model_setup(s, params(FT_MG_LADDER, 0x800000, 0, 0, fat));
        const double tau = std::pow(fat / 65535.0, 5) + 0.00001;
        const double expected = 1.0 - std::exp(-1.0 / (tau * rate));
        EXPECT_NEAR(s.coef.table_ladder.smooth / double(1 << 30), expected, expected * 0.01) << fat;
    }
}

TEST(TableLadder, NormaliserTracksMovingCoefficients) {
    ModelFilterState s;
    model_init(s, MODEL_LEFT);
    std::vector<int32_t> x(16, 1 << 20);
    for (int32_t step = 0; step < 600; ++step) {
        // A sweep up and down with some smoothing: the Newton step carries most samples.
        const int32_t cutoff = step < 300 ? step * 0xdaaa : (600 - step) * 0xdaaa;
        run(s, params(FT_MG_LADDER, cutoff, uint16_t(step * 100), 0, 20000), x);
        const TableLadderRun& r = s.run.table_ladder;
        for (int32_t k = 0; k < 2; ++k) {
            const double g = r.value[4 * k] / double(1 << 28), res = r.value[4 * k + 1] / double(1 << 24);
            const double exact = 1.0 / (1.0 + g * g + res * g);
            ASSERT_NEAR(r.norm[k] / double(1 << 30), exact, exact * 2e-4) << "step " << step << " section " << k;
        }
    }
}

}  // namespace
