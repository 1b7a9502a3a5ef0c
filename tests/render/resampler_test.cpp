// The resampler from the engine's 750000/17 Hz: sines in the passband keep their level and time,
// and nothing above the lower rate's Nyquist frequency reaches the output.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "resampler.h"
#include "signal_measure.h"

namespace {

constexpr double kEngineRate = 750000.0 / 17.0;
constexpr double kAmplitude = 0.5;
constexpr double kPhase = 0.3;

struct Converted {
    std::vector<double> left, right;
};

// Two seconds of a stereo sine at the engine's rate (right channel in opposite phase), pushed in
// blocks of up to 128 frames as the renderer does.
Converted convert(double hz, int out_rate) {
    Resampler r(750000, 17, out_rate, 2);
    const size_t frames = size_t(2 * kEngineRate);
    std::vector<float> block, out;
    for (size_t n = 0; n < frames;) {
        block.clear();
        for (size_t i = 0; i < 128 && n < frames; ++i, ++n) {
            const float x = float(kAmplitude * std::sin(2 * kPi * hz * double(n) / kEngineRate + kPhase));
            block.push_back(x);
            block.push_back(-x);
        }
        r.push(block.data(), block.size() / 2);
        r.pull(out);
    }
    Converted c;
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
        c.left.push_back(out[i]);
        c.right.push_back(out[i + 1]);
    }
    return c;
}

const int kRates[] = {44100, 48000, 96000};

double lower_rate(int out_rate) { return std::min(double(out_rate), kEngineRate); }

TEST(Resampler, PassesASineAtFourTenthsOfTheLowerRateUnchangedInLevelAndTime) {
    for (int rate : kRates) {
        SCOPED_TRACE(rate);
        const double hz = 0.4 * lower_rate(rate);
        const Converted c = convert(hz, rate);
        ASSERT_GT(c.left.size(), size_t(1.8 * rate));
        const size_t from = size_t(0.1 * rate), to = size_t(1.8 * rate);
        for (const std::vector<double>* ch : {&c.left, &c.right}) {
            const SineFit fit = fit_sine(*ch, from, to, hz, rate);
            EXPECT_LT(std::fabs(db(fit.amplitude / kAmplitude)), 0.1);
            // Output frame n is the signal at time n / rate.
            const double expected_phase = ch == &c.left ? kPhase : kPhase - kPi;
            EXPECT_LT(std::fabs(std::remainder(fit.phase - expected_phase, 2 * kPi)), 1e-3);
            EXPECT_LT(db(fit.residual_rms / (kAmplitude / std::sqrt(2.0))), -90) << "distortion or aliases";
        }
    }
}

TEST(Resampler, RemovesWhatLiesAboveTheLowerRatesNyquistFrequency) {
    // To 44100 Hz: a tone between 22050 and the engine's Nyquist frequency (22058.8 Hz) has no
    // place in the output. To 48000 and 96000 Hz: the tone just below the engine's Nyquist
    // frequency may pass (it is in the transition band), but its image just above it may not.
    struct Case {
        int rate;
        double tone_hz;
        double passed_hz;  // 0: nothing may pass
    };
    const double nyquist = kEngineRate / 2;
    const Case cases[] = {
        {44100, 22056, 0},
        {48000, nyquist + 150, nyquist - 150},
        {96000, nyquist + 150, nyquist - 150},
        {48000, nyquist + 2000, nyquist - 2000},
        {96000, nyquist + 6000, nyquist - 6000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.rate << " Hz, tone " << k.tone_hz);
        const Converted c = convert(k.tone_hz, k.rate);
        const size_t from = size_t(0.1 * k.rate), to = size_t(1.8 * k.rate);
        const double left = k.passed_hz > 0 ? fit_sine(c.left, from, to, k.passed_hz, k.rate).residual_rms
                                            : rms(c.left, from, to);
        EXPECT_LT(db(left / (kAmplitude / std::sqrt(2.0))), -90);
    }
}

TEST(Resampler, KeepsAConstantAndLagsTheInputByLessThanTenMilliseconds) {
    for (int rate : kRates) {
        SCOPED_TRACE(rate);
        Resampler r(750000, 17, rate, 1);
        const std::vector<float> ones(88235, 0.25f);  // two seconds
        std::vector<float> out;
        r.push(ones.data(), ones.size());
        r.pull(out);
        const double seconds_in = double(ones.size()) / kEngineRate;
        EXPECT_LE(double(out.size()), seconds_in * rate);
        EXPECT_GE(double(out.size()), (seconds_in - 0.01) * rate);
        for (size_t n = size_t(0.01 * rate); n < out.size(); ++n) ASSERT_NEAR(out[n], 0.25, 1e-6) << n;
    }
}

}  // namespace
