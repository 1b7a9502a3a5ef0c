// Voice allocation: starts, restarts, stealing, mono and legato, polyphony from unison counts.
#include <cmath>

#include "engine/render.h"
#include "engine/voice_engine.h"
#include "engine_fixture.h"
#include "synth/param_table.h"

namespace {

// Fixture for tests that send notes and then read the engine's voices directly. Notes are followed
// by a render before the voices are inspected, because the expectations describe the state after a
// block has run.
class Voices : public Engine {
public:
    void SetUp() override {
        Engine::SetUp();
        // Short envelopes so released voices are clearly sounding or clearly free.
        sw_set_plain(E1_ATTACK, 0);
        sw_set_plain(E1_RELEASE, 3000);
        sw_publish();
        // One block runs after publishing so the new envelope settings are in place before a test
        // plays its first note.
        render(1);
    }
    static void render(int32_t blocks) {
        for (int32_t i = 0; i < blocks; ++i) sw_render(128);
    }
    static void on(int32_t note) { sw_note(note, 1); }
    static void off(int32_t note) { sw_note(note, 0); }
    static const Voice& voice(int32_t i) { return voice_engine().voices[i]; }
    // The note each voice plays while gated, -1 for an ungated voice.
    static std::vector<int32_t> gated_notes() {
        // The position in the list is the voice number, so comparing whole lists checks which
        // voice took a note as well as which notes are held.
        std::vector<int32_t> out;
        for (int32_t i = 0; i < VOICE_COUNT; ++i) out.push_back(voice(i).gate ? voice(i).note : -1);
        return out;
    }
};

TEST_F(Voices, NotesTakeTheLowestFreeVoicesAndReleaseTheirOwn) {
    on(60), on(64), on(67);
    render(1);
    EXPECT_EQ(gated_notes(), (std::vector<int32_t>{60, 64, 67, -1, -1, -1, -1, -1}));
    EXPECT_EQ(sw_voices(), 3);
    off(64);
    render(1);
    EXPECT_EQ(gated_notes(), (std::vector<int32_t>{60, -1, 67, -1, -1, -1, -1, -1}));
    EXPECT_TRUE(voice_sounding(voice(1))) << "released, still in its release";
    // Bit n of word w stands for note 32 x w + n, so 60 is bit 28 of word 1. The released 64 would
    // be bit 0 of word 2, and its absence leaves only bit 3 for 67.
    EXPECT_EQ(sw_gated(1), 1u << (60 - 32)) << "gated-note bits of notes 32..63";
    EXPECT_EQ(sw_gated(2), 1u << (67 - 64));
}

TEST_F(Voices, ANoteStillSoundingInReleaseReusesItsVoice) {
    on(60);
    render(1);
    off(60);
    // Voice 0 is still sounding its release, so 62 goes to voice 1. When 60 returns it must go
    // back to voice 0, although voices 2 to 7 are free.
    on(62);
    render(1);
    ASSERT_TRUE(voice_sounding(voice(0)));
    on(60);
    render(1);
    EXPECT_EQ(gated_notes(), (std::vector<int32_t>{60, 62, -1, -1, -1, -1, -1, -1}));
}

TEST_F(Voices, StealingTakesTheOldestReleasedVoiceElseTheOldestGated) {
    // Eight notes fill all the voices in order, note 60 + n on voice n, so the voice numbers below
    // follow from the notes.
    for (int32_t n = 0; n < 8; ++n) on(60 + n);
    render(1);
    on(80);
    render(1);
    EXPECT_EQ(voice(0).note, 80) << "all gated: the oldest gated voice";
    off(62), off(65);
    render(1);
    on(81);
    render(1);
    EXPECT_EQ(voice(2).note, 81) << "the oldest released voice (62) before any gated one";
    // Only one voice may be taken: 65 was released in the same block as 62 but started later, so
    // voice 5 keeps its note and goes on releasing.
    EXPECT_TRUE(voice(5).note == 65 && !voice(5).gate);
}

TEST_F(Voices, UnisonCountsLimitThePolyphony) {
    struct Case {
        // The expected values fit a budget of 16 unison strands shared between at most 8 voices:
        // 16 / (8 + 8) = 1, 16 / 3 = 5 rounded down, 16 / (2 + 2) = 4. B counts only when its
        // level is above zero; otherwise the second case would give 16 / 4 = 4. Mono overrides the
        // result with 1.
        int32_t a_unison, b_unison, b_level, mono, usable;
    } cases[] = {{8, 8, 10000, 0, 1}, {3, 1, 0, 0, 5}, {1, 1, 0, 0, 8}, {2, 2, 5000, 0, 4}, {1, 1, 0, 1, 1}};
    for (const Case& c : cases) {
        sw_set_plain(A_UNISON, c.a_unison * 100);
        sw_set_plain(B_UNISON, c.b_unison * 100);
        sw_set_plain(B_LEVEL, c.b_level);
        sw_set_plain(MONO, c.mono * 100);
        sw_publish();
        render(1);
        EXPECT_EQ(voice_engine().usable, c.usable) << c.a_unison << " " << c.b_unison;
    }
}

TEST_F(Voices, MonoFallsBackThroughTheStackAndReleasesAtTheEnd) {
    sw_set_plain(MONO, 100);
    // With a glide time set, the fall back to the held note shows up as a running glide and not
    // just as a changed note number.
    sw_set_plain(GLIDE, 3000);
    sw_publish();
    render(1);
    on(60);
    render(2);
    on(64);
    render(2);
    EXPECT_EQ(voice(0).note, 64);
    off(64);
    render(1);
    EXPECT_EQ(voice(0).note, 60) << "back to the held C";
    EXPECT_TRUE(voice(0).gate);
    EXPECT_NE(voice(0).glide_progress, NO_GLIDE) << "gliding down to it";
    off(60);
    render(1);
    EXPECT_FALSE(voice(0).gate);
    EXPECT_EQ(voice(0).env1.stage, ENV_RELEASE);
    EXPECT_EQ(gated_notes(), std::vector<int32_t>(8, -1));
}

// Samples a glide from note 48 to `to` takes.
int32_t glide_samples(int32_t to, bool scaled) {
    // Mono makes the second note move voice 0 from 48 to the target instead of starting another
    // voice.
    sw_set_plain(MONO, 100);
    sw_set_plain(GLIDE, 4000);
    sw_set_plain(GLIDE_SCALED, scaled ? 100 : 0);
    sw_publish();
    Voices::render(1);
    Voices::on(48);
    Voices::render(1);
    Voices::on(to);
    int32_t samples = 0;
    // The first step must run before the progress is tested, since the new note has not been
    // rendered yet. The result is a multiple of 16 and at least 16, even without a glide; the cap
    // of 2^22 samples ends the loop if a glide never finishes.
    do {
        sw_render(16);
        samples += 16;
    } while (voice_engine().voices[0].glide_progress != NO_GLIDE && samples < 1 << 22);
    return samples;
}

TEST_F(Voices, ScaledGlideTakesItsTimePerOctave) {
    const int32_t one = glide_samples(60, true);
    // The helper leaves its notes held, so each measurement needs a fresh start; otherwise the
    // next glide would not begin from a lone 48.
    start_on_default_sound();
    const int32_t two = glide_samples(72, true);
    EXPECT_NEAR(double(two) / one, 2.0, 0.02);
    start_on_default_sound();
    const int32_t fixed_one = glide_samples(60, false);
    start_on_default_sound();
    const int32_t fixed_two = glide_samples(72, false);
    EXPECT_NEAR(fixed_two, fixed_one, 16) << "unscaled glides take the same time";
    // Without this check, two glides that never happened would both measure 16 samples and pass as
    // equal.
    EXPECT_GT(fixed_one, 1000);
}

TEST_F(Voices, GlideZeroMeansNoGlide) {
    sw_set_plain(MONO, 100);
    // GLIDE is not set here, so the test relies on the default sound having a glide time of zero.
    sw_publish();
    render(1);
    on(48);
    render(1);
    on(60);
    render(1);
    EXPECT_EQ(voice(0).glide_progress, NO_GLIDE);
    // Pitch is in semitones with 24 fraction bits, so exactly 60 << 24 means the voice arrived
    // within the first block.
    EXPECT_EQ(voice(0).pitch_q24, 60 << 24);
}

TEST_F(Voices, LegatoRepitchesWithoutRetrigger) {
    sw_set_plain(MONO, 100);
    sw_set_plain(LEGATO, 100);
    sw_publish();
    render(1);
    on(60);
    render(40);
    const uint8_t stage = voice(0).env1.stage;
    // The envelope must be past its attack before the second note; otherwise a retrigger would
    // leave the same stage and go unnoticed.
    ASSERT_NE(stage, ENV_ATTACK);
    on(67);
    render(1);
    EXPECT_EQ(voice(0).note, 67);
    EXPECT_EQ(voice(0).env1.stage, stage) << "no new attack";
}

TEST_F(Voices, AWholePatchChangeFadesOutThenStartsClean) {
    on(60), on(64);
    render(4);
    sw_decode(0);
    sw_publish();
    const float* block = sw_render(128);
    float head = 0, tail = 0;
    // The block is interleaved stereo, 256 values, so this compares the first 8 frames with the
    // last 8, the latter read backwards from value 255.
    for (int32_t i = 0; i < 16; ++i) head += std::fabs(block[i]), tail += std::fabs(block[255 - i]);
    EXPECT_GT(head, 0.0f) << "the block that noticed the new sound still plays the old one";
    EXPECT_LT(tail, head * 0.6f) << "and fades it out towards its end";
    block = sw_render(128);
    EXPECT_EQ(sw_voices(), 0) << "no voice sounds after the reset";
    for (int32_t i = 0; i < 256; ++i) ASSERT_LT(std::fabs(block[i]), 0.003f) << "only the DC blocker's tail, " << i;
    EXPECT_EQ(voice_engine().held[1], 0u) << "held notes forgotten";
    off(60), off(64);  // the keys come up after the change: nothing sticks, nothing breaks
    on(62);
    render(1);
    EXPECT_EQ(gated_notes(), (std::vector<int32_t>{62, -1, -1, -1, -1, -1, -1, -1}));
}

}  // namespace
