// Resampling from the engine's rate: latency, rates it cannot serve, bounds, gain and delay.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "EngineResampler.h"

namespace vorna {
namespace {

// Feeds the resampler a constant level, 16 interleaved stereo frames per call, and counts the
// calls so tests can check how much input render() asked for. The tests call prepare() with a host
// rate first, then render() pulls chunks from such a source and runs a second callback after them.
// The returned pointer is the struct's own block, which the next call overwrites.
struct Chunks {
    float block[32];
    int calls = 0;
    float level = 1.0f;
    const float* operator()() {
        ++calls;
        for (float& f : block) f = level;
        return block;
    }
};

TEST(Resampler, ReportedLatencyIs100EngineFramesAtTheHostRate) {
    // The latency scales with the host rate and is rounded to whole frames: with the engine near
    // 44118 Hz, 100 * 48000 / 44118 is 108.8, so 109.
    const struct { double rate; int latency; } cases[] = {
        {44100.0, 100}, {48000.0, 109}, {88200.0, 200}, {96000.0, 218}, {192000.0, 435}};
    for (const auto& c : cases) {
        EngineResampler r;
        r.prepare(c.rate);
        EXPECT_EQ(r.latency(), c.latency) << c.rate;
    }
}

TEST(Resampler, RatesItCannotServeFallBackOrAreLimited) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Zero, negative and non-finite rates fall back to 48000, while positive finite ones are
    // clamped to 8000..768000.
    const struct { double requested, used; } cases[] = {
        {0.0, 48000.0},   {-44100.0, 48000.0}, {nan, 48000.0},    {inf, 48000.0},   {-inf, 48000.0},
        {1.0, 8000.0},    {7999.0, 8000.0},    {1e12, 768000.0},  {768001.0, 768000.0}, {22050.0, 22050.0}};
    for (const auto& c : cases) EXPECT_EQ(EngineResampler::serviceableRate(c.requested), c.used) << c.requested;
}

TEST(Resampler, NeverHoldsMoreThanItsBufferAtTheRateLimits) {
    for (double rate : {1.0, 8000.0, 44100.0, 768000.0, 1e12}) {
        auto r = std::make_unique<EngineResampler>();
        r->prepare(rate);
        Chunks chunks;
        std::vector<float> left(4096), right(4096);
        for (int block = 0; block < 20; ++block) {
            r->render(left.data(), right.data(), 4096, chunks, [] {});
            ASSERT_LE(r->framesWaiting(), EngineResampler::kBufferFrames) << rate;
        }
        for (float f : left) ASSERT_TRUE(std::isfinite(f)) << rate;
        // The engine was asked for what the rate needs, 16 frames at a time.
        const double expected = 20.0 * 4096.0 * kEngineRate / r->sampleRate();
        // Uses sampleRate() because 1.0 and 1e12 are clamped by prepare(). At 768000 Hz the 81920
        // host frames need about 4706 engine frames; the tolerance of 364 covers whole chunks and
        // input read ahead.
        EXPECT_NEAR(chunks.calls * 16.0, expected, 16.0 * 4 + 300.0) << rate;
    }
}

TEST(Resampler, FullScaleInputComesOutAtFourFifths) {
    auto r = std::make_unique<EngineResampler>();
    r->prepare(48000.0);
    Chunks chunks;
    std::vector<float> left(2048), right(2048);
    r->render(left.data(), right.data(), 2048, chunks, [] {});
    // Starts well past the 109 frames of latency, so the filter's response to the onset has
    // settled.
    for (int i = 1000; i < 2048; ++i) {
        ASSERT_NEAR(left[size_t(i)], 0.8f, 0.01f) << i;
        ASSERT_NEAR(right[size_t(i)], 0.8f, 0.01f) << i;
    }
}

TEST(Resampler, AStepAppearsAfterTheReportedLatency) {
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        auto r = std::make_unique<EngineResampler>();
        r->prepare(rate);
        Chunks chunks;  // full scale from the first engine frame on
        std::vector<float> left(1024), right(1024);
        r->render(left.data(), right.data(), 1024, chunks, [] {});
        // The step settles at 0.8, so crossing 0.4 marks its middle, which a symmetric filter
        // places at the delay.
        int half = 0;
        while (half < 1024 && left[size_t(half)] < 0.4f) ++half;
        EXPECT_NEAR(half, r->latency(), 2) << rate;
    }
}

// A sine at the engine rate comes out as the same sine at the host rate, 100 engine frames late.
TEST(Resampler, SinesKeepTheirShapeAcrossTheAudibleBand) {
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        for (double hz : {100.0, 1000.0, 5000.0, 12000.0, 17000.0}) {
            auto r = std::make_unique<EngineResampler>();
            r->prepare(rate);
            const double w = 2.0 * 3.14159265358979323846 * hz / kEngineRate;
            // The count runs on across chunks; restarting it would break the sine's phase every 16
            // frames.
            int frame = 0;
            float block[32];
            auto sine = [&] {
                for (int i = 0; i < 16; ++i, ++frame) block[2 * i] = block[2 * i + 1] = float(0.5 * std::sin(w * frame));
                return block;
            };
            std::vector<float> left(8192), right(8192);
            r->render(left.data(), right.data(), 8192, sine, [] {});
            const double ratio = kEngineRate / rate;
            double error = 0.0, power = 0.0;
            for (int n = 2000; n < 8192; ++n) {
                // Uses the exact 100 engine frames, not latency(): at 48000 Hz the rounded 109
                // host frames are 100.18 engine frames, and that slip alone would exceed the error
                // limit at 17 kHz.
                const double t = n * ratio - 100.0;  // the engine frame this output shows
                const double ideal = 0.8 * 0.5 * std::sin(w * t);
                error += (left[size_t(n)] - ideal) * (left[size_t(n)] - ideal);
                power += ideal * ideal;
                ASSERT_EQ(left[size_t(n)], right[size_t(n)]);
            }
            const double db = 10.0 * std::log10(error / power);
            // -80 dB means the error holds at most 1e-8 of the ideal sine's power, an amplitude
            // ratio of 1 to 10000.
            EXPECT_LT(db, -80.0) << rate << " Hz host, " << hz << " Hz sine";
        }
    }
}

TEST(Resampler, TheKernelIsSymmetricAndEndsAtItsWidth) {
    EXPECT_GT(StereoSinc::kernel(0.0), 0.9);
    for (double x : {0.3, 1.7, 10.2, 23.9}) EXPECT_DOUBLE_EQ(StereoSinc::kernel(x), StereoSinc::kernel(-x));
    EXPECT_EQ(StereoSinc::kernel(24.0), 0.0);
    EXPECT_EQ(StereoSinc::kernel(-30.0), 0.0);
}

TEST(Resampler, AfterChunkRunsOncePerChunk) {
    auto r = std::make_unique<EngineResampler>();
    r->prepare(44100.0);
    Chunks chunks;
    int after = 0;
    std::vector<float> left(512), right(512);
    r->render(left.data(), right.data(), 512, chunks, [&] { ++after; });
    EXPECT_EQ(after, chunks.calls);
    // At 44100 Hz, 512 host frames span about 512.2 engine frames, already more than 32 chunks.
    EXPECT_GT(after, 512 / 16);
}

}  // namespace
}  // namespace vorna
