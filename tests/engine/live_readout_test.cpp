// The live readout: envelope stages, positions and levels of the newest note, tables and
// positions, voice steps, output peaks, and indexes that name nothing.
#include <algorithm>
#include <vector>

#include "engine/modulation.h"
#include "engine/voice_engine.h"
#include "engine_fixture.h"
#include "envelope.h"
#include "synth/param_table.h"

namespace {

// The tests drive the engine through its sw_ calls, take a snapshot with sw_live(), then compare
// the sw_live_ getters with the engine's own voices, envelopes and LFO phases. Edits go out with a
// publish before the snapshot that should show them, and sw_live() comes before the getters are
// read. The helpers turn choices into knob values, unpack the envelope word and wait for the
// tables to load.
class LiveReadout : public Engine {
public:
    static void render(int32_t blocks) {
        for (int32_t i = 0; i < blocks; ++i) sw_render(128);
    }
    // Spreads the choices evenly over the 16-bit knob, rounding down: choice 2 of 4 gives 2 *
    // 65535 / 3 = 43690. The parameter needs at least two steps, or this divides by zero.
    static void set_choice(int32_t p, int32_t i) { sw_set_value(p, i * 65535 / (sw_steps(p) - 1)); }
    static int32_t stage(int32_t k) { return sw_live_env(k) & 0xffff; }
    // The cast to unsigned comes before the shift so that a position of 0x8000 or more stays
    // positive: 0xC000 reads 49152, not -16384.
    static int32_t position(int32_t k) { return uint32_t(sw_live_env(k)) >> 16; }
    static const Voice* newest() { return newest_sounding(voice_engine().voices); }
    // Publishes the edit patch and polls until both table slots hold what it names.
    static void publish_and_load() {
        sw_publish();
        // The polling itself does the work, so the body is empty. The cap ends the wait if a table
        // never loads and leaves the failure to the caller's expectations.
        for (int32_t i = 0; i < 4000 && !sw_poll(); ++i) {
        }
    }
    // Both values are away from 0, so a readout of 0 cannot pass for them. The caller still has to
    // publish.
    static void set_b_table() {
        sw_set_value(B_TABLE, 5 * 65535 / (sw_steps(B_TABLE) - 1));
        sw_set_value(B_POS, 12345);
    }
};

TEST_F(LiveReadout, NothingSoundingReadsIdle) {
    render(2);
    sw_live();
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(sw_live_env(k), 0) << k;
        EXPECT_EQ(sw_live_env_level(k), 0) << k;
    }
    // Steps count from 0, so "no step yet" needs a value outside their range.
    EXPECT_EQ(sw_live_voice_step(), 255);
    EXPECT_EQ(sw_live_fx(18), 0);
    EXPECT_EQ(sw_live_fx(19), 0);
}

TEST_F(LiveReadout, EnvelopeStagePositionAndLevelFollowTheNewestNote) {
    const int32_t attack_knob = 40000;
    sw_set_value(E1_ATTACK, attack_knob);
    sw_publish();
    const uint32_t attack = env_time_samples(uint16_t(attack_knob));
    // Both notes must still be in their attack when read: by then the older has run 23 blocks and
    // the newer 3.
    ASSERT_GT(attack, 30u * 128);

    sw_note(60, 1);
    render(20);
    sw_note(64, 1);
    render(3);
    sw_live();
    EXPECT_EQ(stage(0), ENV_ATTACK);
    // The position is the elapsed share of the stage in 16 bits. With an attack of 38400 samples,
    // 384 elapsed samples give 655, while the older note's 2944 would give 5024.
    EXPECT_EQ(position(0), int32_t((uint64_t(3 * 128) << 16) / attack)) << "the newer note's attack";
    ASSERT_NE(newest(), nullptr);
    EXPECT_EQ(newest()->note, 64);
    EXPECT_EQ(sw_live_env_level(0), newest()->env1.level_q30 >> 14);
    EXPECT_GT(sw_live_env_level(0), 0);
    // Envelope 1 of the readout comes from the engine's single env2, not from a voice as envelope
    // 0 does.
    EXPECT_EQ(stage(1), voice_engine().env2.stage);
    EXPECT_EQ(sw_live_env_level(1), std::min(voice_engine().env2.level_q30 >> 14, 65535));

    // With no attack or decay time, the next note is in sustain after two blocks. The long release
    // keeps it in ENV_RELEASE one block after its note-off, with the level already falling.
    sw_set_value(E1_ATTACK, 0);
    sw_set_value(E1_DECAY, 0);
    sw_set_value(E1_SUSTAIN, 32768);
    sw_set_value(E1_RELEASE, 50000);
    sw_publish();
    sw_note(67, 1);
    render(2);
    sw_live();
    EXPECT_EQ(stage(0), ENV_SUSTAIN);
    EXPECT_EQ(position(0), 0) << "no position in sustain";
    EXPECT_EQ(sw_live_env_level(0), env_sustain_q30(32768) >> 14);

    sw_note(67, 0);
    render(1);
    sw_live();
    EXPECT_EQ(stage(0), ENV_RELEASE);
    EXPECT_GT(position(0), 0);
    EXPECT_LT(sw_live_env_level(0), env_sustain_q30(32768) >> 14);
}

TEST_F(LiveReadout, AFullLevelReadsAsTheTopOfTheScale) {
    sw_set_value(E1_ATTACK, 0);
    sw_set_value(E1_HOLD, 60000);
    sw_publish();
    sw_note(60, 1);
    render(2);
    sw_live();
    EXPECT_EQ(stage(0), ENV_HOLD);
    // A full Q30 level, 1 << 30, shifted down by 14 is 65536, one more than 16 bits hold, so the
    // readout stops at 65535.
    EXPECT_EQ(sw_live_env_level(0), 65535);
}

TEST_F(LiveReadout, TablesPositionsAndVoiceSteps) {
    set_b_table();
    set_choice(VOICES, 3);
    publish_and_load();
    sw_live();
    EXPECT_EQ(sw_live_table(1), sw_slot_table(1)) << "the table B's slot loaded";
    EXPECT_EQ(sw_live_table(0), sw_slot_table(0));
    // If both slots held the same table, the checks above could not tell a swapped index.
    EXPECT_NE(sw_live_table(1), sw_live_table(0));
    EXPECT_EQ(sw_live_pos(1), 12345);
    EXPECT_EQ(sw_live_pos(0), sw_value(A_POS));
    // With this VOICES choice the step wraps after three notes, so the fourth, again note 60, is
    // back at 0.
    for (int32_t expected_step : {0, 1, 2, 0}) {
        sw_note(60 + expected_step, 1);
        render(1);
        sw_live();
        EXPECT_EQ(sw_live_voice_step(), expected_step);
    }
}

TEST_F(LiveReadout, OutputPeaksMoveIntoTheSnapshotAndStartAgain) {
    sw_note(60, 1);
    render(8);
    sw_live();
    const int32_t left = sw_live_fx(18), right = sw_live_fx(19);
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
    EXPECT_LE(left, 1 << 22);
    // The first snapshot took the peaks and restarted them. With no block rendered in between, the
    // second finds nothing.
    sw_live();
    EXPECT_EQ(sw_live_fx(18), 0) << "nothing rendered since the last readout";
    EXPECT_EQ(sw_live_fx(19), 0);
}

TEST_F(LiveReadout, AnLfoNoSlotUsesReadsUnusedWhileItRuns) {
    // One active slot on LFO 2; LFO 1, running free, is used by none.
    set_choice(M1_SRC, 2);
    set_choice(M1_DEST, 9);
    sw_set_value(M1_AMT, 40000);
    set_choice(L1_SYNC, 0);
    set_choice(L1_MODE, 0);
    sw_set_value(L1_RATE, 50000);
    sw_publish();
    const uint32_t before = modulation_lfo_phase(0);
    render(4);
    // Proves that LFO 1 moves, so the unused mark below comes from the matrix and not from a
    // stopped LFO.
    ASSERT_NE(modulation_lfo_phase(0), before) << "LFO 1 runs";
    sw_live();
    // The readout of a used LFO is its phase shifted down by 16, at most 0xffff, so this mark
    // cannot be mistaken for a phase.
    EXPECT_EQ(sw_live_lfo(0), 0xffffffffu);
}

// Indexes beyond each family's count, and negative ones, are no index at all: they read as
// nothing even while the index they would wrap to reads something.
TEST_F(LiveReadout, UnknownIndexesReadAsNothing) {
    set_b_table();
    publish_and_load();
    // The gate bits come in four words of 32 notes: note 5 falls in word 0 and note 127 in word 3,
    // the words that the bad indexes below would wrap to.
    sw_note(5, 1);
    sw_note(127, 1);
    render(4);
    sw_live();
    // These reads must be nonzero first. Otherwise an index that wrapped onto one of them would
    // also give 0 and the loops below would prove nothing.
    ASSERT_NE(sw_live_table(1), 0);
    ASSERT_NE(sw_live_pos(1), 0);
    ASSERT_NE(sw_live_env(0), 0);
    ASSERT_NE(sw_live_chaos(3), 0);
    ASSERT_NE(sw_live_fx(18), 0);
    ASSERT_NE(sw_gated(0), 0u);
    ASSERT_NE(sw_gated(3), 0u);
    for (int32_t i : {-1, -2, 2, 3, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sw_live_table(i), 0);
        EXPECT_EQ(sw_live_pos(i), 0);
    }
    for (int32_t k : {-1, -3, 3, 4, INT32_MIN}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(sw_live_env(k), 0);
        EXPECT_EQ(sw_live_env_level(k), 0);
    }
    for (int32_t k : {-1, 4, 5, INT32_MIN, INT32_MAX}) EXPECT_EQ(sw_live_lfo(k), 0xffffffffu) << k;
    for (int32_t k : {-1, -4, INT32_MIN}) EXPECT_EQ(sw_live_chaos(k), 0) << k;
    // Chaos differs from the other families: from index 4 up it reads the mask of chaos sources in
    // use, and only negative indexes read 0.
    for (int32_t k : {4, 5, INT32_MAX}) EXPECT_EQ(sw_live_chaos(k), modulation_chaos_in_use()) << k;
    for (int32_t i : {-1, -2, 20, 38, INT32_MIN}) EXPECT_EQ(sw_live_fx(i), 0) << i;
    for (int32_t w : {-1, -4, 4, 7, INT32_MIN}) EXPECT_EQ(sw_gated(w), 0u) << w;
}

// The matrix's use of an LFO or a chaos source shows in the readout; the rest read unused.
TEST_F(LiveReadout, SourcesTheMatrixUsesShowTheirState) {
    set_choice(M1_SRC, 2);  // LFO 2
    set_choice(M1_DEST, 9);
    sw_set_value(M1_AMT, 40000);
    set_choice(M2_SRC, 9);  // CHAOS 2X
    set_choice(M2_DEST, 10);
    sw_set_value(M2_AMT, 40000);
    sw_publish();
    render(4);
    sw_live();
    EXPECT_EQ(sw_live_lfo(0), 0xffffffffu);
    EXPECT_EQ(sw_live_lfo(1), modulation_lfo_phase(1) >> 16);
    // Bit 1 of the mask stands for the second chaos source, hence 2.
    EXPECT_EQ(sw_live_chaos(4), 2) << "chaos 2 alone";
    EXPECT_EQ(sw_live_chaos(-1), 0);
}

}  // namespace
