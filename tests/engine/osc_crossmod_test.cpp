// Warps fed by the partner oscillator, the sub or the noise, and the order they are computed in.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "osc_test_support.h"

using namespace osc_test;

namespace {


// Oscillator A (note 69, 440 Hz) warped by mode at amount; B playing a sine b_oct octaves off,
// heard at b_level.
Voice pair(int mode, uint32_t amount, int b_oct, uint32_t b_level) {
    Voice v;
    v.slots[0] = v.slots[1] = sine_frame().view();
    v.patch.set(A_WARP, mode);
    v.patch.set(A_AMT, amount);
    v.patch.set(B_OCT, b_oct);
    v.patch.set(B_LEVEL, b_level);
    return v;
}

TEST(OscCrossMod, AmplitudeModulationByTheSilentPartnerAddsSidebands) {
    Voice v = pair(WARP_AM_PARTNER, 65535, -2, 0);  // B at 110 Hz, not heard
    v.start();
    const auto out = v.render(1 << 15, 69);
    const auto& x = out[BUS_FILTER_L];
    const double m = 2 * 32767 / 32768.0 * kStoredSine;  // depth 2a times the partner's amplitude
    EXPECT_NEAR(tone(x, 440), kStoredSine, 0.01);
    EXPECT_NEAR(tone(x, 330), kStoredSine * m / 2, 0.01);
    EXPECT_NEAR(tone(x, 550), kStoredSine * m / 2, 0.01);
    EXPECT_LT(tone(x, 110), 0.002);
}

TEST(OscCrossMod, RingModulationTakesOutTheCarrier) {
    Voice v = pair(WARP_RM_PARTNER, 65535, -2, 0);
    v.start();
    const auto out = v.render(1 << 15, 69);
    const auto& x = out[BUS_FILTER_L];
    EXPECT_LT(tone(x, 440), 0.002);
    EXPECT_NEAR(tone(x, 330), kStoredSine * kStoredSine * 32767 / 32768.0, 0.01);
    // Half amount: carrier at 1 - a, sidebands at a.
    Voice h = pair(WARP_RM_PARTNER, 32768, -2, 0);
    h.start();
    const auto y = h.render(1 << 15, 69)[BUS_FILTER_L];
    EXPECT_NEAR(tone(y, 440), kStoredSine * 0.5, 0.01);
    EXPECT_NEAR(tone(y, 330), kStoredSine * kStoredSine * 0.5, 0.01);
}

TEST(OscCrossMod, FrequencyModulationByThePartnerFollowsBessel) {
    // Amount 1/4 of the knob: depth a^4 x 0x1ffcc x 2 = 1023 per unit (Q15) of the partner.
    Voice v = pair(WARP_FM_PARTNER, 16384, -2, 0);
    v.start();
    const auto x = v.render(1 << 15, 69)[BUS_FILTER_L];
    const double deviation = 1023.0 * kStoredSine * 32768 / 4294967296.0 * kRate;  // Hz
    const double beta = deviation / 110;
    for (int k = 0; k <= 3; ++k) {
        const double expect = kStoredSine * std::fabs(std::cyl_bessel_j(double(k), beta));
        EXPECT_NEAR(tone(x, 440 + 110 * k), expect, 0.02) << k;
        // (440 - 330 Hz also receives the sideband at -110 Hz, so the lower ones stop at 2.)
        if (k <= 2) {
            EXPECT_NEAR(tone(x, 440 - 110 * k), expect, 0.02) << k;
        }
    }
}

// Clean sines of the two oscillators at sample n (their phases start at 0).
double sine_n(double hz, int n) { return n < 0 ? 0 : kStoredSine * std::sin(2 * kPi * hz * n / kRate); }

double rms_error(const std::vector<double>& x, const std::function<double(int)>& ref) {
    double s = 0;
    for (size_t n = 0; n < x.size(); ++n) s += std::pow(x[n] - ref(int(n)), 2);
    return std::sqrt(s / double(x.size()));
}

TEST(OscCrossMod, BIsComputedFirstFromAsPreviousSampleThenAFromBsCurrentOne) {
    const double base = 1 / 32768.0, depth = 65534 / 32768.0;
    // A at 440 Hz and B at 880 Hz, one ring-modulated by the other: the heard carrier must match
    // the modulator's sample `lag` steps back, and not the other lag.
    struct Case {
        const char* name;
        PatchFields fields;
        double carrier_hz, modulator_hz;
        int lag;
        double other_lag_error;  // the least error the other lag must show
    };
    const Case cases[] = {
        {"A ring-modulated by B: A uses B's sample of the same step", {{A_WARP, WARP_RM_PARTNER}, {A_AMT, 65535}},
         440, 880, 0, 0.03},
        {"B ring-modulated by A (not heard): B uses A's sample of the step before",
         {{A_LEVEL, 0}, {B_LEVEL, 65535}, {B_WARP, WARP_RM_PARTNER}, {B_AMT, 65535}}, 880, 440, 1, 0.02},
    };
    for (const Case& c : cases) {
        Voice v = pair(WARP_OFF, 0, 1, 0);
        v.patch.set(c.fields);
        v.start();
        const auto x = v.render(512, 69)[BUS_FILTER_L];
        auto error_at_lag = [&](int lag) {
            return rms_error(x, [&](int n) {
                return sine_n(c.carrier_hz, n) * (base + depth * sine_n(c.modulator_hz, n - lag));
            });
        };
        EXPECT_LT(error_at_lag(c.lag), 0.004) << c.name;
        EXPECT_GT(error_at_lag(1 - c.lag), c.other_lag_error) << c.name;
    }
}

TEST(OscCrossMod, UnisonVoicesPairUpAndAMissingPartnerGivesZero) {
    // A: two voices (220 and 880 Hz) ring-modulated by B's single voice at 110 Hz. A's second
    // voice has no partner: its source is 0 and the ring modulator passes nothing.
    Voice v = pair(WARP_RM_PARTNER, 65535, -2, 0);
    v.patch.set(A_UNISON, 2);
    v.patch.set(A_DETUNE, 65535);
    v.patch.set(A_RANGE, 12);
    v.patch.set(A_WIDTH, 0x8000);
    v.start();
    const auto x = v.render(1 << 15, 69)[BUS_FILTER_L];
    EXPECT_GT(tone(x, 330), 0.1);
    EXPECT_GT(tone(x, 110), 0.1);
    for (double f : {880.0, 770.0, 990.0}) EXPECT_LT(tone(x, f), 0.002) << f;
}

TEST(OscCrossMod, SubFeedsItsWarpsEvenWhenSilent) {
    struct Case { int mode; bool carrier; };
    const Case cases[] = {{WARP_AM_SUB, true}, {WARP_RM_SUB, false}};
    for (const Case& c : cases) {
        Voice v = pair(c.mode, 65535, 0, 0);
        v.patch.set(SUB_SHAPE, SUB_SINE);
        v.patch.set(SUB_OCT, -2);  // 110 Hz
        v.patch.set(SUB_LEVEL, 0);
        v.start();
        const auto x = v.render(1 << 15, 69)[BUS_FILTER_L];
        const double sub = 0x5429 / 32768.0;  // the sub's amplitude as its warps see it
        EXPECT_NEAR(tone(x, 330), kStoredSine * sub * 32767 / 32768.0, 0.01) << c.mode;
        EXPECT_NEAR(tone(x, 550), kStoredSine * sub * 32767 / 32768.0, 0.01) << c.mode;
        EXPECT_NEAR(tone(x, 440), c.carrier ? kStoredSine : 0.0, 0.01) << c.mode;
        EXPECT_LT(tone(x, 110), 0.002) << c.mode;  // the sub itself is not heard
    }
    Voice fm = pair(WARP_FM_SUB, 16384, 0, 0);
    fm.patch.set(SUB_OCT, -2);
    fm.start();
    const auto y = fm.render(1 << 15, 69)[BUS_FILTER_L];
    EXPECT_GT(tone(y, 550), 0.1);
    EXPECT_LT(tone(y, 440), 0.85);
}

TEST(OscCrossMod, SilentPartnerStillReadsItsOwnSource) {
    // A (not heard) ring-modulated by the sub; B heard, ring-modulated by A: B carries both.
    Voice v = pair(WARP_RM_SUB, 65535, 1, 65535);
    v.patch.set(A_LEVEL, 0);
    v.patch.set(B_WARP, WARP_RM_PARTNER);
    v.patch.set(B_AMT, 65535);
    v.patch.set(SUB_OCT, -2);
    v.start();
    const auto x = v.render(1 << 15, 69)[BUS_FILTER_L];
    const double sub = 0x5429 / 32768.0;
    // B = b x 2 A with A = a x 2 s: at 880 + 440 + 110 Hz the product has amplitude b a s.
    EXPECT_NEAR(tone(x, 1430), kStoredSine * kStoredSine * sub, 0.01);
    EXPECT_LT(tone(x, 880), 0.002);
}

TEST(OscCrossMod, NoiseFeedsItsWarps) {
    for (int mode : {WARP_RM_NOISE, WARP_AM_NOISE, WARP_FM_NOISE}) {
        Voice v = pair(mode, 65535, 0, 0);
        v.start();
        const auto x = v.render(1 << 15, 69)[BUS_FILTER_L];
        // Noise spreads the sine: far more energy away from 440 Hz than a plain sine has.
        const double carrier = tone(x, 440);
        const double spread = rms(x) * rms(x) - carrier * carrier / 2;
        EXPECT_GT(spread, 0.01) << mode;
        if (mode == WARP_RM_NOISE) {
            EXPECT_LT(carrier, 0.05);
        } else if (mode == WARP_AM_NOISE) {
            EXPECT_NEAR(carrier, kStoredSine, 0.02);
        }
    }
}

TEST(OscCrossMod, PhaseDistortionByThePartner) {
    // B at the same pitch as A: PD by a same-frequency partner adds harmonics.
    Voice v = pair(WARP_PD, 40000, 0, 0);
    v.start();
    const auto x = v.render(1 << 15, 69)[BUS_FILTER_L];
    EXPECT_GT(tone(x, 880) + tone(x, 1320), 0.1);
    // With no partner table the partner reads 0: only the constant phase offset is left.
    Voice alone = pair(WARP_PD, 40000, 0, 0);
    alone.slots[1] = empty_slot();
    alone.start();
    const auto y = alone.render(1 << 15, 69)[BUS_FILTER_L];
    EXPECT_NEAR(tone(y, 440), kStoredSine, 0.01);
    EXPECT_LT(tone(y, 880), 0.002);
}

}  // namespace
