// Knob values, plain values, detents and the rules that follow a write.
#include <cstring>

#include "engine_fixture.h"
#include "lfo/stock_shapes.h"
#include "synth/edit_state.h"
#include "synth/param_table.h"

namespace {

using Values = Engine;

// Reads a 16-bit field of the edited patch as unsigned. Signed fields need a cast to int16_t at
// the caller, as the ENV2_CUTOFF check does.
int32_t field16(int32_t offset) { return int32_t(get_u16(edit().image + offset)); }

TEST_F(Values, KnobWritesByKind) {
    // Stepped parameters do not give back the knob value they were sent but the position of the
    // chosen step. For B_TABLE with 65 positions, 1040 * 64 / 65535 is about 1.02, so index 1 is
    // stored and reads back as 65535 / 64 = 1023.
    struct Case {
        int32_t p, knob, value, plain;
        const char* text;
    } cases[] = {
        {A_SEMI, 32768, 32767, 0, "0"},            // index 12 of 25 reads back as 12 x 65535 / 24
        {A_SEMI, 0, 0, -1200, "-12"},
        {ENV2_CUTOFF, 0, 1, -10000, "-100%"},      // stores -32767
        {ENV2_CUTOFF, 65535, 65535, 10000, "+100%"},
        {CUTOFF, 65535, 65535, 10000, "22.1 kHz"},
        {A_TABLE, 65535, 65535, -100, "ADDITIVE"},  // the last position is the own table
        {B_TABLE, 1040, 1023, 100, "BASIC SHAPES"},
        {L1_RATE, 65535, 65535, 4200, "fast"},     // BPM is on by default: 43 divisions
        {DELAY_TIME_L, 0, 0, 0, "1/64 t"},    // the shortest division at the bottom
        {DELAY_TIME_L, 65535, 65535, 1700, "1/2"},
        {TEMPO, 0, 0, 2000, "20 BPM"},
        {TEMPO, 65535, 65535, 30000, "300 BPM"},
        {CLICK, 32768, 32767, 100, "ON"},
        {MIDI_CH, 65535, 65535, 1700, "MPE"},
        {A_UNISON, 65535, 65535, 800, "8"},
        {FILTER_MODE, 65535, 65535, 7500, "B/P/N 24"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(param_ident(c.p));
        EXPECT_TRUE(sw_set_value(c.p, c.knob));
        EXPECT_EQ(sw_value(c.p), c.value);
        EXPECT_EQ(sw_get_plain(c.p), c.plain);
        EXPECT_EQ(text(c.p), c.text);
    }
    // Signed fields run from -32767 to 32767, so knob 0 is stored as -32767 and reads back as 1.
    // Both checks here see the top of the range because the last write to each parameter in the
    // table was 65535.
    EXPECT_EQ(int16_t(field16(206)), 32767) << "ENV2_CUTOFF field";
    EXPECT_EQ(get_u32(edit().image + 188), 0xFFFFFFu) << "CUTOFF at the top of its knob";
}

TEST_F(Values, KnobValuesAreClampedAndBlobsRefuseKnobs) {
    EXPECT_TRUE(sw_set_value(A_LEVEL, 70000));
    EXPECT_EQ(sw_value(A_LEVEL), 65535);
    EXPECT_TRUE(sw_set_value(A_LEVEL, -5));
    EXPECT_EQ(sw_value(A_LEVEL), 0);
    // These parameters hold blocks of bytes, not a number, so a knob write is refused with false
    // instead of being clamped.
    for (int32_t p : {A_HARM, A_TABLE_NAME, L2_DRAWN}) EXPECT_FALSE(sw_set_value(p, 1000)) << p;
}

TEST_F(Values, PlainWritesClampAndRound) {
    // The rows run on one engine without a reset, and each plain value is rounded to a step before
    // it is read back: -250 for A_SEMI is -2.5 semitones, becomes -3 and reads -300. For B_TABLE,
    // -51 rounds to -1, the own table, while -7 rounds to table 0.
    struct Case {
        int32_t p, plain, stored_plain;
    } cases[] = {
        {FILTER_MODE, 99999, 7500},  // above the count stores count - 1
        {M1_SRC, 2300, 2300},        // source lists take all 24 even without MPE
        {M1_SRC, 9900, 2300},
        {A_UNISON, 5000, 800},
        {A_UNISON, -300, 100},
        {A_SEMI, -250, -300},        // halves round away from zero
        {A_SEMI, 249, 200},
        {A_LEVEL, 5000, 5000},
        {A_LEVEL, -1, 0},
        {ENV2_CUTOFF, -20000, -10000},
        {TEMPO, 999999, 30000},
        {TEMPO, INT32_MIN, 2000},
        {BEND_RANGE, 300, 300},
        {B_TABLE, 6300, 6300},       // generated table RULE 30
        {B_TABLE, 6400, -100},       // no user tables loaded: past the list is the own table
        {B_TABLE, -7, 0},            // rounds to 0
        {B_TABLE, -51, -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(param_ident(c.p));
        sw_set_plain(c.p, c.plain);
        EXPECT_EQ(sw_get_plain(c.p), c.stored_plain) << c.plain;
    }
    EXPECT_EQ(sw_value(A_LEVEL), 0);
    sw_set_plain(A_LEVEL, 5000);
    // Half of 65535 is 32767.5, which rounds up to 32768.
    EXPECT_EQ(sw_value(A_LEVEL), 32768);
}

// The two write paths differ on purpose-relevant ground: a plain write of the current value still
// sets the mark and raises the generation, while a knob write of the current value leaves both
// alone. Callers that wait for a mark can rely on the plain path.
TEST_F(Values, PlainWritesMarkEvenWhenNothingChangesButKnobWritesDoNot) {
    clear_marks();
    uint32_t gen = sw_gen();
    sw_set_plain(A_LEVEL, sw_get_plain(A_LEVEL));
    EXPECT_TRUE(sw_changed(A_LEVEL));
    EXPECT_GT(sw_gen(), gen);
    clear_marks();
    gen = sw_gen();
    sw_set_value(A_LEVEL, sw_value(A_LEVEL));
    EXPECT_FALSE(sw_changed(A_LEVEL));
    EXPECT_EQ(sw_gen(), gen);
    sw_set_value(A_LEVEL, 1);
    EXPECT_EQ(marked(), std::vector<int32_t>{A_LEVEL});
    EXPECT_EQ(sw_gen(), gen + 1);
}

TEST_F(Values, HarmonicPlainValuesAddressLevelAndPhaseBytes) {
    // The value packs an address and a byte: the harmonic index times 256 plus the byte, with
    // 16384 added to select phase instead of level. So 356 sets index 1 to level 100, and index 24
    // wraps round to 0.
    sw_set_plain(A_HARM, 1 * 256 + 100);               // level of harmonic 2
    sw_set_plain(A_HARM, 16384 + 2 * 256 + 7);         // phase of harmonic 3
    sw_set_plain(A_HARM, 24 * 256 + 9);                // wraps to harmonic 1's level
    EXPECT_EQ(sw_harm(0, 1), 100);
    // The harmonic reads back with its level in the low byte and its phase in the high byte. Only
    // the phase was written here, and the level of harmonic 3 is still 0, so the result is 7 * 256
    // = 1792.
    EXPECT_EQ(sw_harm(0, 2), 7 << 8);
    EXPECT_EQ(sw_harm(0, 0), 9);
    const std::vector<uint8_t> before(edit().image, edit().image + PATCH_BYTES);
    sw_set_plain(A_HARM, -1);
    sw_set_plain(A_HARM, INT32_MIN);
    EXPECT_EQ(std::vector<uint8_t>(edit().image, edit().image + PATCH_BYTES), before)
        << "negative plain values are not indexes";
}

TEST_F(Values, StockShapesLoadThroughPlainValues) {
    sw_set_plain(L3_DRAWN, 0);
    EXPECT_EQ(text(L3_DRAWN), "DRAWN");
    uint8_t expected[DRAWN_SHAPE_BYTES];
    ASSERT_TRUE(stock_shape_load(0, expected));
    EXPECT_EQ(std::memcmp(sw_lfo_drawn(2), expected, DRAWN_SHAPE_BYTES), 0);
    // Drawn shapes take the bare shape number, not a number times 100. The stock shapes tested end
    // at 52, and a number past them leaves the shape loaded before in place.
    sw_set_plain(L3_DRAWN, 53);
    EXPECT_EQ(std::memcmp(sw_lfo_drawn(2), expected, DRAWN_SHAPE_BYTES), 0) << "53 is no stock shape";
    sw_set_plain(L3_DRAWN, 52);
    ASSERT_TRUE(stock_shape_load(52, expected));
    EXPECT_EQ(std::memcmp(sw_lfo_drawn(2), expected, DRAWN_SHAPE_BYTES), 0);
}

TEST_F(Values, EditingTheLfoPointsClearsItsDrawnShape) {
    for (int32_t p : {L1_SKEW, L1_START, L1_PEAK, L1_END, L1_PTX, L1_PTY}) {
        // The shape is loaded again on every pass because the write below clears it. Marks are
        // cleared after loading, so the mark seen on L1_DRAWN comes from the clearing.
        sw_set_plain(L1_DRAWN, 3);
        clear_marks();
        sw_set_value(p, 1234);
        EXPECT_EQ(sw_lfo_drawn(0)[0], 0) << param_ident(p);
        EXPECT_TRUE(sw_changed(L1_DRAWN)) << param_ident(p);
    }
    clear_marks();
    sw_set_value(L1_SKEW, 999);
    EXPECT_FALSE(sw_changed(L1_DRAWN)) << "no shape to clear, no mark";
    sw_set_plain(L2_DRAWN, 3);
    sw_set_value(L1_SKEW, 5);
    EXPECT_NE(sw_lfo_drawn(1)[0], 0) << "only the edited LFO's shape goes";
}

TEST_F(Values, EffectSlotsSwapSoNoTypeStandsTwice) {
    sw_set_plain(FX_SLOT2, 900);  // EQ; nothing else holds it
    EXPECT_EQ(sw_get_plain(FX_SLOT1), 200);
    clear_marks();
    // The slot list has 11 entries, so entry 2 sits at 2 * 65535 / 10 = 13107. Slot 1 holds that
    // type and receives the EQ that slot 2 gives up, and both slots are marked.
    sw_set_value(FX_SLOT2, 2 * 65535 / 10);  // DISTORTION, held by slot 1
    EXPECT_EQ(sw_get_plain(FX_SLOT2), 200);
    EXPECT_EQ(sw_get_plain(FX_SLOT1), 900);
    EXPECT_EQ(marked(), (std::vector<int32_t>{FX_SLOT1, FX_SLOT2}));
    sw_set_plain(FX_SLOT6, 600);  // DELAY moves from slot 3 into the empty slot 6
    EXPECT_EQ(sw_get_plain(FX_SLOT6), 600);
    EXPECT_EQ(sw_get_plain(FX_SLOT3), 0);
    sw_set_plain(FX_SLOT4, 0);  // emptying a slot touches no other
    EXPECT_EQ(sw_get_plain(FX_SLOT5), 800);
}

TEST_F(Values, SpinInPlateModeWritesAndMarksTheDampField) {
    sw_set_plain(REVERB_MODE, 100);
    clear_marks();
    sw_set_value(REVERB_SPIN, 1000);
    // In PLATE mode the SPIN knob works on the DAMP field at offset 962. Its own field at 964
    // keeps 16384 for the other modes, and both parameters are marked so that a listener on either
    // one sees the change.
    EXPECT_EQ(field16(962), 1000);
    EXPECT_EQ(field16(964), 16384) << "SPIN's own field keeps its value";
    EXPECT_EQ(marked(), (std::vector<int32_t>{REVERB_SPIN, REVERB_DAMP}));
    // The payload is little-endian: E8 03 is 1000 under DAMP's id 147, and 00 40 is the untouched
    // 16384 under SPIN's id 137.
    EXPECT_EQ(record(REVERB_DAMP), (std::vector<uint8_t>{147, 2, 0xE8, 0x03}));
    EXPECT_EQ(record(REVERB_SPIN), (std::vector<uint8_t>{137, 2, 0x00, 0x40}));
    EXPECT_EQ(sw_value(REVERB_SPIN), 1000);
    sw_adjust(REVERB_SPIN, 1);
    // One detent on a 16-bit field is 655, about 1% of the travel, so 1000 becomes 1655.
    EXPECT_EQ(field16(962), 1655);
    sw_set_plain(REVERB_SPIN, 10000);
    EXPECT_EQ(field16(962), 65535);
    EXPECT_TRUE(sw_changed(REVERB_DAMP));
}

TEST_F(Values, DetentsByKind) {
    // Rows for the same parameter build on one another, since the engine is not reset between
    // them: A_LEVEL rises by ten detents, runs to the top and then falls to 0. INT32_MIN must not
    // overflow on the way. For lists and whole numbers a detent is one step.
    struct Case {
        int32_t p, detents, plain;
    } cases[] = {
        {A_LEVEL, 10, 8500},         // 49152 + 6550 = 55702
        {A_LEVEL, 1000, 10000},
        {A_LEVEL, INT32_MIN, 0},
        {ENV2_CUTOFF, -3, -300},     // 3 x 328 of 32767
        {A_UNISON, 3, 400},
        {A_UNISON, -9, 100},
        {FILTER_MODE, -5, 0},
        {FILTER_MODE, 100, 7500},
        {TEMPO, 5, 12500},
        {TEMPO, -1000, 2000},
        {MIDI_CH, 3, 300},
        {L1_RATE, -1, 2000},         // division 21 (1/4) to 20
        {A_TABLE, -1, 0},
        {A_TABLE, 64, -100},         // past the last factory and generated tables: the own table
        {CLICK, 5, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(param_ident(c.p));
        sw_adjust(c.p, c.detents);
        EXPECT_EQ(sw_get_plain(c.p), c.plain);
    }
    const uint32_t cutoff = get_u32(edit().image + 188);
    sw_adjust(CUTOFF, 1);
    // CUTOFF has a finer field, and its detent is 2^24 / 100 = 167772. Detents can reach 2^24
    // itself, one more than the 0xFFFFFF that the top of the knob stores.
    EXPECT_EQ(get_u32(edit().image + 188), cutoff + 167772);
    sw_adjust(CUTOFF, 1000);
    EXPECT_EQ(get_u32(edit().image + 188), 16777216u);
}

TEST_F(Values, DetentsMarkEvenAtTheEnds) {
    sw_adjust(A_LEVEL, 1000);
    clear_marks();
    sw_adjust(A_LEVEL, 1);
    EXPECT_TRUE(sw_changed(A_LEVEL));
}

TEST_F(Values, DestinationDetentsSkipEffectsThatDoNotSound) {
    sw_adjust(M1_DEST, 1);
    EXPECT_EQ(sw_get_plain(M1_DEST), 100) << "A WT POS needs no effect";
    sw_set_plain(M1_DEST, 1600);
    sw_adjust(M1_DEST, 1);
    // Destinations that cannot sound are stepped over without using up a detent, so a single
    // detent goes from 16 to 56.
    EXPECT_EQ(sw_get_plain(M1_DEST), 5600) << "17..55 belong to effects that are off";
    sw_set_plain(CHORUS_ON, 100);  // chorus sits in slot 2
    sw_set_plain(M1_DEST, 1600);
    sw_adjust(M1_DEST, 2);
    EXPECT_EQ(sw_get_plain(M1_DEST), 3500);
    sw_set_plain(HYPER_ON, 100);  // on, but in no slot
    // An effect has to be switched on and sit in a slot to count. From 35 down to 0 there are at
    // most 18 steps with the chorus alone, so 20 detents reach the bottom only if HYPER adds no
    // more than the spare two.
    sw_adjust(M1_DEST, -20);
    EXPECT_EQ(sw_get_plain(M1_DEST), 0);
    clear_marks();
    sw_adjust(M1_DEST, -1);
    EXPECT_FALSE(sw_changed(M1_DEST)) << "a walk that moves nothing writes nothing";
}

TEST_F(Values, SlotDetentsSkipTypesOfOtherSlotsButNeverEmpty) {
    sw_set_plain(FX_SLOT6, 100);  // HYPER/DIM in slot 6; slot 7 stays EMPTY
    sw_adjust(FX_SLOT1, -1);      // from DISTORTION: HYPER/DIM is taken, EMPTY is not skipped
    EXPECT_EQ(sw_get_plain(FX_SLOT1), 0);
    // Types held by other slots use up no detents, so two detents from EMPTY pass HYPER/DIM and
    // end on type 3.
    sw_adjust(FX_SLOT1, 2);       // HYPER taken, DISTORTION free, FLANGER free
    EXPECT_EQ(sw_get_plain(FX_SLOT1), 300);
    sw_adjust(FX_SLOT1, 10);      // CHORUS..REVERB are taken: EQ, FILTER
    EXPECT_EQ(sw_get_plain(FX_SLOT1), 1000);
}

TEST_F(Values, ExtremeDetentCountsWalkAllTheWay) {
    // The walks over slot types and destinations take the largest counts either way as the
    // farthest they can go.
    for (int32_t p : {FX_SLOT1, M1_DEST}) {
        for (int32_t far : {-1000, 1000}) {
            SCOPED_TRACE(testing::Message() << param_ident(p) << " " << far);
            start_on_default_sound();
            // Turning the chorus on gives the destination walk a reachable group in the middle,
            // with gaps on both sides to cross.
            sw_set_plain(CHORUS_ON, 100);
            sw_set_plain(p, 200);
            sw_adjust(p, far);
            const int32_t end = sw_get_plain(p);
            EXPECT_NE(end, 200);
            sw_set_plain(p, 200);
            // INT32_MIN has no positive counterpart in int32, so a walk that negates its count
            // would overflow. The result must match the ordinary far walk, which the check above
            // proves has left 200.
            sw_adjust(p, far < 0 ? INT32_MIN : INT32_MAX);
            EXPECT_EQ(sw_get_plain(p), end);
        }
    }
}

TEST_F(Values, ChoiceNames) {
    // The second argument is the bare index, not the index times 100. A null result covers an
    // index outside the current list as well as parameters that have no list of names.
    EXPECT_STREQ(sw_choice_name(FILTER_MODE, 75), "B/P/N 24");
    EXPECT_EQ(sw_choice_name(FILTER_MODE, 76), nullptr);
    EXPECT_EQ(sw_choice_name(FILTER_MODE, -1), nullptr);
    EXPECT_STREQ(sw_choice_name(B_WARP, 17), "PD (A)");
    EXPECT_STREQ(sw_choice_name(A_WARP, 27), "FM (B)");
    EXPECT_STREQ(sw_choice_name(FXF_MODE, 13), "HP 12");
    EXPECT_EQ(sw_choice_name(KEYTRACK, 2), nullptr) << "names past the count are no choices";
    EXPECT_EQ(sw_choice_name(USB_LEVEL, 0), nullptr) << "settings step through their texts";
    EXPECT_EQ(sw_choice_name(A_TABLE, 0), nullptr);
    EXPECT_EQ(sw_choice_name(A_UNISON, 0), nullptr);
    EXPECT_EQ(sw_choice_name(M1_SRC, 22), nullptr);
    sw_set_plain(MIDI_CH, 1700);
    EXPECT_STREQ(sw_choice_name(M1_SRC, 22), "MPE Y");
    EXPECT_STREQ(sw_choice_name(M16_AUX, 23), "MPE Z");
}

TEST_F(Values, StepsFollowTheBpmSwitches) {
    struct Case {
        int32_t p, sync, steps_on;
    } cases[] = {{L1_RATE, L1_SYNC, 43}, {DELAY_TIME_R, DELAY_SYNC, 18}, {FLANGER_RATE, FLANGER_SYNC, 31},
                 {PHASER_RATE, PHASER_SYNC, 31}, {CHAOS2_RATE, CHAOS2_SYNC, 43}};
    for (const Case& c : cases) {
        sw_set_plain(c.sync, 0);
        // Zero steps means a continuous range. With BPM on, the count is the number of note
        // divisions, which differs between the LFO, delay and effect rates.
        EXPECT_EQ(sw_steps(c.p), 0) << param_ident(c.p);
        sw_set_plain(c.sync, 100);
        EXPECT_EQ(sw_steps(c.p), c.steps_on) << param_ident(c.p);
    }
    EXPECT_EQ(sw_steps(A_TABLE), 65);
    EXPECT_EQ(sw_steps(CLICK), 3);
    EXPECT_EQ(sw_steps(MIDI_CH), 18);
    EXPECT_EQ(sw_steps(CUTOFF), 0);
}

TEST_F(Values, SettingMidiChannelToMpeRoutesTheFirstThreeEmptySlots) {
    clear_marks();
    sw_set_plain(MIDI_CH, 1700);
    struct Slot {
        int32_t src, dest, amt, bip;
    } expect[] = {{M3_SRC, M3_DEST, M3_AMT, M3_BIP}, {M4_SRC, M4_DEST, M4_AMT, M4_BIP},
                  {M5_SRC, M5_DEST, M5_AMT, M5_BIP}};
    // Rows are source, destination and bipolar switch as plain values: source 23, MPE Z, goes to
    // destination 72 as bipolar, and source 22, MPE Y, goes to destinations 1 and 5 as unipolar.
    // The amount is 100% in all three.
    const int32_t want[3][3] = {{2300, 7200, 100}, {2200, 100, 0}, {2200, 500, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sw_get_plain(expect[i].src), want[i][0]) << i;
        EXPECT_EQ(sw_get_plain(expect[i].dest), want[i][1]) << i;
        EXPECT_EQ(sw_get_plain(expect[i].amt), 10000) << i;
        EXPECT_EQ(sw_get_plain(expect[i].bip), want[i][2]) << i;
    }
    EXPECT_EQ(marked().size(), 1u + 24u) << "MIDI_CH and the eight parameters of three slots";
    EXPECT_EQ(sw_get_plain(M6_SRC), 0);
    // Writing MPE a second time must not add more routes. The slots filled by the first write
    // already read an MPE source, and slot 6 stays empty.
    sw_set_plain(MIDI_CH, 1700);
    EXPECT_EQ(sw_get_plain(M6_SRC), 0) << "a slot already reads an MPE source: nothing more";
}

}  // namespace
