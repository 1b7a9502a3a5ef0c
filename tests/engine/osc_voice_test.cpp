// Note starts: voice-control steps, per-note randoms, phase starts and voice resets.
#include <gtest/gtest.h>

#include <cmath>

#include "osc_test_support.h"

using namespace osc_test;

namespace {

// The per-note random stream: four draws per note (tune, pan, volume, cutoff).
struct NoteRandoms {
    // Tune and pan are signed and swing both ways around zero; volume and cutoff run from 0
    // upwards.
    int16_t tune, pan;
    uint16_t vol, cutoff;
};
std::vector<NoteRandoms> reference_randoms(int notes) {
    std::vector<NoteRandoms> out;
    // The expected values match only if the voice's own stream starts from this same seed.
    uint32_t s = 0x6c8e9cf5;
    for (int i = 0; i < notes; ++i) {
        NoteRandoms r;
        // The order of the draws is part of what is tested. Each note takes its four draws even
        // when a random amount is zero, or later values would shift. The top 16 bits are used, and
        // as int16_t 0xc000 reads as -16384, half the range downwards.
        r.tune = int16_t(xs(s) >> 16);
        r.pan = int16_t(xs(s) >> 16);
        r.vol = uint16_t(xs(s) >> 16);
        r.cutoff = uint16_t(xs(s) >> 16);
        out.push_back(r);
    }
    return out;
}

TEST(OscVoiceSteps, StepsCycleThroughTheirTunes) {
    Voice v = sine_voice();
    v.patch.set(VOICES, 3);
    v.patch.set(V1_TUNE, 100);   // +1 semitone
    v.patch.set(V2_TUNE, 50);    // 50^3 / 10^6 = +0.125
    v.patch.set(V3_TUNE, -100);  // -1
    const double semis[] = {1, 0.125, -1, 1, 0.125};
    for (int i = 0; i < 5; ++i) {
        v.start();
        // The first note plays step 0, and the fourth wraps back to it. The expected pitches are
        // 466.16, 443.19 and 415.30 Hz, then the first two again.
        EXPECT_EQ(v.state.step, i % 3);
        const auto out = v.render(1 << 16, 69);
        EXPECT_NEAR(peak_hz(out[BUS_FILTER_L]), 440 * std::pow(2.0, semis[i] / 12), 0.05) << i;
    }
}

TEST(OscVoiceSteps, NoStepsWithoutVoicesAndARestartBeyondTheCount) {
    Voice v = sine_voice();
    v.patch.set(V1_TUNE, 100);
    v.start();
    // 0xff means that no step is active, so V1_TUNE has no effect and the pitch stays at 440 Hz.
    EXPECT_EQ(v.state.step, 0xff);
    EXPECT_NEAR(peak_hz(v.render(1 << 16, 69)[BUS_FILTER_L]), 440.0, 0.05);
    v.patch.set(VOICES, 4);
    // Starting from 0xff, the three notes take steps 0, 1 and 2.
    for (int i = 0; i < 3; ++i) v.start();
    EXPECT_EQ(v.state.step, 2);
    v.patch.set(VOICES, 2);  // applying this patch finds the counter beyond the count
    v.start();
    EXPECT_EQ(v.state.step, 0);
    v.start();
    EXPECT_EQ(v.state.step, 1);
}

TEST(OscVoiceSteps, StepPanMovesTheVoice) {
    // pan = v |v| / 20000 around the centre, through the voice pan law.
    for (int p : {100, -100, 50, 0}) {
        Voice v = sine_voice();
        v.patch.set(VOICES, 1);
        v.patch.set(V1_PAN, p);
        v.start();
        const auto out = v.render(8192, 69);
        // p |p| keeps the sign of p. For 50 it gives x = 0.625, with gains of about 0.78 left and
        // 1.20 right; -100 gives x = 0, hard left.
        const double x = 0.5 + p * std::abs(p) / 20000.0, k = 0.41589 * x * (1 - x);
        EXPECT_NEAR(tone(out[BUS_FILTER_L], 440), kStoredSine * (1 - x + k) * 1.6557, 0.01) << p;
        EXPECT_NEAR(tone(out[BUS_FILTER_R], 440), kStoredSine * (x + k) * 1.6557, 0.01) << p;
    }
}

TEST(OscVoiceRandoms, RandomTuneFollowsTheVoiceRandomStream) {
    const auto ref = reference_randoms(4);
    // One voice serves all the notes, because its random stream has to run on from note to note to
    // match ref.
    Voice v = sine_voice();
    v.patch.set(RAND_TUNE, 65535);
    for (int i = 0; i < 4; ++i) {
        v.start();
        EXPECT_EQ(v.state.rand_tune, ref[size_t(i)].tune);
        const auto out = v.render(1 << 16, 69);
        // At full amount a draw of 16384 is half a semitone up, about 452.9 Hz.
        EXPECT_NEAR(peak_hz(out[BUS_FILTER_L]), 440 * std::pow(2.0, ref[size_t(i)].tune / 32768.0 / 12), 0.05) << i;
    }
}

TEST(OscVoiceRandoms, RandomTuneIsCubedAndReachesTheSub) {
    const auto ref = reference_randoms(1);
    Voice v = sub_voice(SUB_SINE, 0);
    v.patch.set(RAND_TUNE, 32768);  // (1/2)^3 of a semitone at most
    v.start();
    const auto out = v.render(1 << 16, 69);
    // The division by 8 is the cubed half amount, so the sub moves by at most about 3.2 Hz here.
    EXPECT_NEAR(peak_hz(out[BUS_FILTER_L]), 440 * std::pow(2.0, ref[0].tune / 32768.0 / 8 / 12), 0.05);
}

TEST(OscVoiceRandoms, RandomPanAndVolume) {
    const auto ref = reference_randoms(3);
    Voice v = sine_voice();
    v.patch.set(RAND_PAN, 65535);
    v.patch.set(RAND_VOL, 65535);
    for (int i = 0; i < 3; ++i) {
        v.start();
        const auto out = v.render(8192, 69);
        const double x = 0.5 + 0.5 * ref[size_t(i)].pan / 32768.0, k = 0.41589 * x * (1 - x);
        // Random volume can only lower the level: a draw of 0 leaves it alone, 32768 gives about
        // 0.25 and the largest draw about 0.063.
        const double g = std::pow(2.0, -3.98631 * ref[size_t(i)].vol / 65536.0);
        EXPECT_NEAR(tone(out[BUS_FILTER_L], 440), kStoredSine * g * (1 - x + k) * 1.6557, 0.01) << i;
        EXPECT_NEAR(tone(out[BUS_FILTER_R], 440), kStoredSine * g * (x + k) * 1.6557, 0.01) << i;
    }
}

TEST(OscVoiceRandoms, RandomVolumeAlsoScalesSubAndNoise) {
    const auto ref = reference_randoms(1);
    Voice v = sub_voice(SUB_SINE, 0);
    v.patch.set(RAND_VOL, 65535);
    v.start();
    const auto out = v.render(8192, 69);
    const double g = std::pow(2.0, -3.98631 * ref[0].vol / 65536.0);
    // Without the random cut the sub sine would be at 0x5429 / 32768 = 0.6575.
    EXPECT_NEAR(tone(out[BUS_FILTER_L], 440), 0x5429 / 32768.0 * g, 0.005);
}

TEST(OscVoiceRandoms, CutoffRandomIsTheFourthDraw) {
    const auto ref = reference_randoms(3);
    Voice v = sine_voice();
    v.start();  // the fixture's first note
    // The count begins at 1 because start() above already used the first four draws.
    // osc_note_start returns the cutoff draw itself, with no amount applied.
    for (int i = 1; i < 3; ++i)
        EXPECT_EQ(osc_note_start(v.state, v.patch.b, true, v.streams, nullptr, nullptr), ref[size_t(i)].cutoff) << i;
}

// The phase stream: one draw shared by unison voice 0 of A and B, then 15 for A, 15 for B.
std::vector<uint32_t> reference_phase_draws(int n) {
    std::vector<uint32_t> out;
    // The phases have their own seed and stream, so they do not disturb the four draws per note.
    uint32_t s = 0x2545f491;
    for (int i = 0; i < n; ++i) out.push_back(xs(s));
    return out;
}

TEST(OscVoicePhases, PhaseKnobSetsTheStartAndRandSpreadsIt) {
    Voice v = sine_voice();
    v.patch.set(A_PHASE, 0x4000);
    v.start();
    // The 16-bit knob fills the top half of the 32-bit phase, where 2^32 is one cycle, so 0x4000
    // is a quarter.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(v.state.phase[0][i], 0x40000000u) << i;
    const auto out = v.render(4, 69);
    EXPECT_NEAR(out[BUS_FILTER_L][0], kStoredSine, 0.01);  // a sine from a quarter cycle: its peak

    Voice r = sine_voice();
    r.patch.set(A_PHASE, 0x1000);
    r.patch.set(A_RAND, 65535);
    r.patch.set(B_PHASE, 0x2000);
    r.patch.set(B_RAND, 32768);
    r.start();
    const auto d = reference_phase_draws(31);
    // This is draw x (rand / 65536)^2, so a knob at 32768 spreads over a quarter cycle. rand must
    // be 64 bits wide, or the product would overflow before the shift.
    auto spread = [](uint32_t draw, uint64_t rand) { return uint32_t((draw * (rand * rand)) >> 32); };
    EXPECT_EQ(r.state.phase[0][0], 0x10000000u + spread(d[0], 65535));
    // Voice 0 of B uses the same draw as voice 0 of A, scaled by B's own knob.
    EXPECT_EQ(r.state.phase[1][0], 0x20000000u + spread(d[0], 32768));
    for (int i = 1; i < 16; ++i) {
        EXPECT_EQ(r.state.phase[0][i], 0x10000000u + spread(d[size_t(i)], 65535)) << i;
        // B's voices 1 to 15 take draws 16 to 30, after A's, which is why 31 draws are needed.
        EXPECT_EQ(r.state.phase[1][i], 0x20000000u + spread(d[size_t(15 + i)], 32768)) << i;
    }
}

TEST(OscVoicePhases, FreeRunningPhasesCopyTheNewestVoice) {
    Voice newest = sine_voice();
    newest.start();
    // Rendering moves the phases away from their start, so that a copy can be told from a fresh
    // start.
    newest.render(1000, 69);
    Voice v = sine_voice();
    // The top knob value, 0xffff, selects free running instead of a start phase.
    v.patch.set(A_PHASE, 0xffff);
    v.start(true, &newest.state);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(v.state.phase[0][i], newest.state.phase[0][i]) << i;
        EXPECT_EQ(v.state.phase[1][i], 0u) << i;  // B's phase knob is 0
    }
}

TEST(OscVoicePhases, RestartKeepsThePhasesAndModulatedKnobsWin) {
    Voice v = sine_voice();
    v.start();
    v.render(333, 69);
    const uint32_t running = v.state.phase[0][0];
    v.patch.set(A_PHASE, 0x8000);
    // With false the note keeps its running phases, and the new knob value of 0x8000 is not
    // applied.
    v.start(false);
    EXPECT_EQ(v.state.phase[0][0], running);
    const uint32_t b_running = v.state.phase[1][0];
    // The first value must win over the patch's 0x8000. Without the clamp, 0x10000 shifted into
    // the 32-bit phase would wrap to 0 and restart B.
    const int32_t knobs[2] = {0xc000, 0x10000};  // above the knob's range: clamped to 0xffff
    osc_note_start(v.state, v.patch.b, true, v.streams, nullptr, knobs);
    EXPECT_EQ(v.state.phase[0][0], 0xc0000000u);
    EXPECT_EQ(v.state.phase[1][0], b_running);  // free running, no newest voice: kept
}

TEST(OscVoicePhases, ResetKeepsOnlyTheNoiseSeed) {
    OscVoiceState s{};
    s.noise_seed = 1234;
    s.phase[0][3] = 99;
    s.tune_q24 = 5;
    osc_voice_reset(s);
    EXPECT_EQ(s.noise_seed, 1234u);
    EXPECT_EQ(s.phase[0][3], 0u);
    EXPECT_EQ(s.tune_q24, 0);
    // With no step active, the next note that uses steps begins at step 0.
    EXPECT_EQ(s.step, 0xff);
    OscVoiceState z{};
    osc_voice_reset(z);
    // A seed of zero is not kept but replaced by a fixed nonzero one.
    EXPECT_EQ(z.noise_seed, 0x9e3779b9u);
}

}  // namespace
