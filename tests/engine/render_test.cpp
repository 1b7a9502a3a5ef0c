// Rendered sound: pitch, band limiting, output limits, block sizes, silence after release.
#include <cmath>

#include "engine_fixture.h"
#include "fourier.h"
#include "synth/param_table.h"

namespace {

// About 44117.6 frames a second; the 44118 used further down is this rate rounded.
constexpr double kRate = 750000.0 / 17.0;

using Render = Engine;

double magnitude_at(const std::vector<float>& x, double hz) { return spectrum::tone(x, hz, kRate); }

TEST_F(Render, ASineTableNoteSoundsAtItsFrequency) {
    // The pairs are harmonic index and level, with index 0 the fundamental, so this table is a
    // pure sine.
    use_own_table({{0, 255}});
    sw_note(69, 1);
    // The first 4096 frames, some 93 ms, are thrown away so that the onset does not blur the
    // measurement.
    left(4096);
    std::vector<float> x = left(16384);
    double best_hz = 0, best = 0;
    for (double hz = 400; hz <= 480; hz += 0.5) {
        double m = magnitude_at(x, hz);
        if (m > best) best = m, best_hz = hz;
    }
    EXPECT_NEAR(best_hz, 440.0, 1.0);
    EXPECT_LT(magnitude_at(x, 880.0), best / 1000) << "a sine has no second harmonic";
}

TEST_F(Render, ABandLimitedSawHighUpKeepsAliasesFarBelowTheFundamental) {
    std::vector<std::pair<int, int>> saw;
    for (int h = 0; h < 24; ++h) saw.push_back({h, 255 / (h + 1)});
    use_own_table(saw);
    const int note = 100;
    // Note 100 lies near 2637 Hz, so just eight harmonics fit below half the sample rate. The
    // other sixteen in the table would fold back as aliases if they were not left out.
    const double f0 = 440.0 * std::pow(2.0, (note - 69) / 12.0);
    sw_note(note, 1);
    left(4096);
    std::vector<float> x = left(16384);
    const double fundamental = magnitude_at(x, f0);
    double worst = 0;
    for (double hz = 100; hz < kRate / 2; hz += 37.0) {
        double nearest = std::round(hz / f0) * f0;
        // A real harmonic spreads a little around its own frequency, so anything within 60 Hz of
        // one is not counted as an alias.
        if (std::fabs(hz - nearest) < 60) continue;
        worst = std::max(worst, magnitude_at(x, hz));
    }
    EXPECT_LT(worst, fundamental / 100) << "more than 40 dB below";
}

TEST_F(Render, EveryFactoryAndGeneratedTablePlays) {
    for (int32_t table = 0; table < 64; ++table) {
        start_on_default_sound();
        sw_set_plain(A_TABLE, table * 100);
        sw_set_plain(A_POS, 5000);
        sw_set_value(CUTOFF, 65535);  // the filter open: tables whose energy lies high up play too
        sw_publish();
        // Polls until sw_poll reports completion before the note starts; the cap of 400 calls
        // keeps a poll that never completes from hanging the test.
        for (int i = 0; i < 400 && !sw_poll(); ++i) {
        }
        sw_note(48, 1);
        left(2048);
        std::vector<float> x = left(4096);
        double energy = 0;
        for (float s : x) {
            ASSERT_TRUE(std::isfinite(s));
            ASSERT_LE(std::fabs(s), 1.0f);
            energy += double(s) * s;
        }
        // The RMS level must exceed 0.01 of full scale, or -40 dB, so a table that is nearly
        // silent fails too.
        EXPECT_GT(std::sqrt(energy / double(x.size())), 0.01) << "table " << table << " " << text(A_TABLE);
    }
}

TEST_F(Render, MoreThan128FramesRender128) {
    sw_note(60, 1);
    const float* first = sw_render(200);
    // 128 stereo frames make 256 floats. They are copied before the engine is restarted and
    // renders again.
    std::vector<float> big(first, first + 256);
    start_on_default_sound();
    sw_note(60, 1);
    const float* exact = sw_render(128);
    std::vector<float> small(exact, exact + 256);
    EXPECT_EQ(big, small);
}

TEST_F(Render, OutputStaysWithinFullScaleAndSpeakerOffIsSilent) {
    sw_set_plain(LEVEL, 10000);
    sw_set_plain(A_LEVEL, 10000);
    sw_set_plain(B_LEVEL, 10000);
    sw_set_plain(NOISE_LEVEL, 10000);
    sw_set_plain(SUB_LEVEL, 10000);
    sw_publish();
    for (int n = 0; n < 8; ++n) sw_note(36 + 7 * n, 1);
    float peak = 0;
    for (int b = 0; b < 200; ++b) {
        const float* out = sw_render(128);
        for (int i = 0; i < 256; ++i) peak = std::max(peak, std::fabs(out[i]));
    }
    EXPECT_LE(peak, 1.0f);
    // The lower bound shows that the patch really is loud, without which staying below 1.0 would
    // prove little.
    EXPECT_GT(peak, 0.5f);
    // No sw_publish follows: the switch has to act from the very next block, and the samples must
    // be exactly zero.
    sw_set_plain(USB_LEVEL, 200);  // SPK OFF
    for (int b = 0; b < 4; ++b) {
        const float* out = sw_render(128);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(out[i], 0.0f);
    }
}

TEST_F(Render, SilentAfterPanicAndRelease) {
    for (int n = 0; n < 4; ++n) sw_note(48 + n, 1);
    left(2048);
    sw_panic();
    // 4411 frames are about 100 ms.
    left(44118 / 10);  // the default release is 15 ms; the DC blocker settles too
    EXPECT_EQ(sw_voices(), 0);
    std::vector<float> tail = left(1024);
    for (float s : tail) ASSERT_LT(std::fabs(s), 1e-4f);
}

TEST_F(Render, APanicSilencesEvenWhenTheNoteQueueIsFull) {
    // One note sounds; then 32 note-ons fill the queue before any render takes them. The panic
    // still wins: the sounding note fades, the queued ones never start.
    sw_note(36, 1);
    left(2048);
    for (int n = 0; n < 32; ++n) sw_note(40 + n, 1);
    sw_panic();
    // 128 frames last about 2.9 ms, well inside the 15 ms release, so the fading note still counts
    // as a voice. Queued notes that had started would raise the count above one.
    left(128);
    EXPECT_EQ(sw_voices(), 1) << "only the fading note";
    left(44118 / 5);  // the default release is 15 ms; the DC blocker settles too
    EXPECT_EQ(sw_voices(), 0);
    for (float s : left(1024)) ASSERT_LT(std::fabs(s), 1e-4f);
    // The panic must not leave the queue blocked or the engine muted for later notes.
    sw_note(60, 1);
    left(2048);
    EXPECT_EQ(sw_voices(), 1) << "notes after the panic play";
    float loudest = 0;
    for (float s : left(1024)) loudest = std::fmax(loudest, std::fabs(s));
    EXPECT_GT(loudest, 0.01f);
}

}  // namespace
