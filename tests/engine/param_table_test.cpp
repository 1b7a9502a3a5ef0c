// The parameter table: defaults, labels, flags, state-dependent descriptors and the layout hash.
#include <cstring>

#include "engine_fixture.h"
#include "synth/param_table.h"

namespace {

// One row of default_params.inc: the parameter's id, then the same default in three forms, as a
// knob position, as a plain value and as display text.
struct DefaultParam {
    int32_t p;
    int32_t knob;
    int32_t plain;
    const char* text;
};

const DefaultParam kDefaults[] = {
#include "default_params.inc"
};

using ParamTable = Engine;

TEST_F(ParamTable, EveryParameterStartsAtItsDefaultValuePlainValueAndText) {
    // The row count is checked first, so a parameter added to the table without a row in the
    // include file stops the test here.
    ASSERT_EQ(sizeof kDefaults / sizeof kDefaults[0], 425u);
    for (const DefaultParam& d : kDefaults) {
        SCOPED_TRACE(param_ident(d.p));
        EXPECT_EQ(sw_value(d.p), d.knob);
        EXPECT_EQ(sw_get_plain(d.p), d.plain);
        EXPECT_EQ(text(d.p), d.text);
    }
    EXPECT_EQ(encoded().size(), 0u) << "the default sound encodes as the empty patch";
}

TEST_F(ParamTable, DefaultImageHoldsFieldsLittleEndianAndReservedBytesZero) {
    const uint8_t* img = default_image();
    // Shifts bind tighter than the OR, so the bytes 0x00 and 0xC0 join to 0xC000 = 49152. The
    // four-byte field below reads 33 33 B3 00 in the same way.
    EXPECT_EQ(img[10] | img[11] << 8, 49152);  // A_LEVEL
    EXPECT_EQ(img[188] | img[189] << 8 | img[190] << 16 | img[191] << 24, 0xB33333);  // CUTOFF
    EXPECT_EQ(img[52], 255);   // harmonic 1 of oscillator A
    EXPECT_EQ(img[112], 255);  // harmonic 1 of oscillator B
    // The cast gives the byte its sign back: -1 is stored as 255, and without int8_t the
    // comparison would see 255.
    EXPECT_EQ(int8_t(img[173]), -1);  // SUB_OCT
    const int reserved[] = {103, 163, 177, 182, 183, 185, 186, 187, 205, 363, 473, 583, 693, 701, 705,
                            735, 745, 885, 897, 911, 929, 943, 957, 1001, 1015, 1027, 1063, 1071, 1093,
                            1102, 1103};
    for (int offset : reserved) EXPECT_EQ(img[offset], 0) << offset;
}

TEST_F(ParamTable, LabelsAtTheEndsAndOutOfRange) {
    EXPECT_EQ(sw_param_count(), 425);
    EXPECT_EQ(label(A_TABLE), "TABLE");
    EXPECT_EQ(label(SCALE_LIGHT), "KEYS LIT");
    EXPECT_EQ(label(CHAOS2_RATE), "CHAOS 2");
    EXPECT_EQ(label(V8_PAN), "PAN 8");
    // 425 is the first id past the table. The negative ids and 1 << 30 catch a bounds check that
    // tests one end only or multiplies the id before checking it.
    for (int32_t p : {425, -1, 1 << 30, INT32_MIN}) {
        EXPECT_EQ(label(p), "") << p;
        EXPECT_EQ(sw_param_dest(p), 0);
        // The four flags are joined with OR, so a single one that is set for a bad id makes the
        // result nonzero.
        EXPECT_EQ(sw_bipolar(p) | sw_automatable(p) | sw_laneable(p) | sw_steps_vary(p), 0);
    }
}

// The ids are written as numbers, so the cases also pin the numbering. Among them no parameter is
// laneable without being automatable, while MONO and the oscillator tables are automatable without
// being laneable.
TEST_F(ParamTable, AutomatableAndLaneableFlags) {
    struct Case {
        int32_t p;
        bool automatable, laneable;
    } cases[] = {
        {0, true, false},     // A_TABLE
        {13, true, false},    // B_TABLE
        {182, true, false},   // RAND_CUT
        {421, true, true},    // CHORD
        {90, false, false},   // TEMPO
        {148, false, false},  // CLICK
        {181, false, false},  // V8_PAN
        {186, false, false},  // FX_SLOT1
        {191, true, true},    // HYPER_ON
        {316, false, false},  // A_TABLE_NAME
        {333, false, false},  // L4_DRAWN
        {338, false, false},  // MIDI_CH
        {417, false, false},  // FX_SLOT6
        {420, false, false},  // BEND_RANGE
        {422, false, false},  // ARP_SCALE
        {91, true, false},    // MONO
        {93, true, true},     // GLIDE
        {95, true, false},    // GLIDE_SCALED
        {32, true, true},     // CUTOFF
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sw_automatable(c.p), c.automatable) << c.p;
        EXPECT_EQ(sw_laneable(c.p), c.laneable) << c.p;
    }
}

TEST_F(ParamTable, BipolarAndVaryingSteps) {
    for (int32_t p : {38, 8, 9, 11, 166, 174, 410, 344, 345, 67}) EXPECT_TRUE(sw_bipolar(p)) << p;
    for (int32_t p : {32, 4, 5, 12, 59, 2, 348}) EXPECT_FALSE(sw_bipolar(p)) << p;
    for (int32_t p : {0, 13, 55, 115, 200, 308, 65, 346, 406}) EXPECT_TRUE(sw_steps_vary(p)) << p;
    for (int32_t p : {66, 31, 5, 90}) EXPECT_FALSE(sw_steps_vary(p)) << p;
}

TEST_F(ParamTable, DestinationsBelongToOneParameterEach) {
    int owners[DEST_COUNT] = {};
    // Element 0 gathers the parameters that have no destination, which is why the check below
    // starts at 1. The returned destination is used directly as an index and must stay below
    // DEST_COUNT.
    for (int32_t p = 0; p < PARAM_COUNT; ++p) ++owners[sw_param_dest(p)];
    for (int d = 1; d < DEST_COUNT; ++d) {
        // These four destinations have no parameter of their own and are reached through a
        // modulation slot. MPE setup, for instance, routes a source to 72 by writing the plain
        // value 7200.
        bool matrix_only = d == 62 || d == 63 || d == 64 || d == 72;
        EXPECT_EQ(owners[d], matrix_only ? 0 : 1) << "destination " << d;
    }
}

TEST_F(ParamTable, FatLabelFollowsTheFilterType) {
    struct Case {
        int32_t mode;
        const char* label;
    } cases[] = {{0, "-"}, {2, "FAT"}, {7, "SMOOTH"}, {8, "PAIN"}, {10, "BOEUF"}, {20, "WIDTH"},
                 {22, "DAMP"}, {25, "LP FRQ"}, {36, "HP FRQ"}, {54, "HL WID"}, {55, "FREQ"},
                 {67, "FREQ"}, {68, "MORPH"}, {75, "MORPH"}, {41, "-"}};
    for (const Case& c : cases) {
        sw_set_plain(FILTER_MODE, c.mode * 100);
        EXPECT_EQ(label(FAT), c.label) << c.mode;
        // The effects filter has an extra "off" entry at index 0, so the same filter type sits one
        // index higher: type 8 is plain 800 in FILTER_MODE and 900 in FXF_MODE.
        sw_set_plain(FXF_MODE, (c.mode + 1) * 100);
        EXPECT_EQ(label(FXF_FAT), c.label) << c.mode;
    }
    sw_set_plain(FXF_MODE, 0);
    EXPECT_EQ(label(FXF_FAT), "FAT") << "the effects filter switched off reads FAT";
    sw_set_plain(FILTER_MODE, 55 * 100);
    sw_set_value(FAT, 32768);
    // Note 64 is five semitones below A at 440 Hz: 440 * 2^(-5/12) = 329.6, shown as 330 Hz.
    EXPECT_EQ(text(FAT), "330 Hz") << "the dual types show FAT as a frequency, note 64 at the middle";
}

TEST_F(ParamTable, ReverbDecayAndSpinChangeInPlateMode) {
    sw_set_plain(REVERB_MODE, 100);  // PLATE
    EXPECT_EQ(label(REVERB_DECAY), "PREDELAY");
    // Destination 45 moves from REVERB_DECAY to REVERB_SPIN together with the DAMP label and moves
    // back in HALL, so it has one owner in both modes.
    EXPECT_EQ(sw_param_dest(REVERB_DECAY), 0);
    EXPECT_EQ(label(REVERB_SPIN), "DAMP");
    EXPECT_EQ(sw_param_dest(REVERB_SPIN), 45);
    sw_set_plain(REVERB_MODE, 200);  // HALL
    EXPECT_EQ(label(REVERB_DECAY), "DECAY");
    EXPECT_EQ(sw_param_dest(REVERB_DECAY), 45);
    EXPECT_EQ(label(REVERB_SPIN), "SPIN");
    EXPECT_EQ(sw_param_dest(REVERB_SPIN), 0);
}

TEST_F(ParamTable, LayoutHashIgnoresThePatchButFollowsMpe) {
    // The hash is pinned as a literal, so a change to what it covers fails here. The label changes
    // made below must leave it alone.
    EXPECT_EQ(sw_layout_hash(), 0x3EC9F4F0u);
    sw_set_plain(FILTER_MODE, 800);  // MG DIRTY: FAT reads "PAIN"
    sw_set_plain(REVERB_MODE, 100);  // PLATE
    EXPECT_EQ(label(FAT), "PAIN");
    EXPECT_EQ(sw_layout_hash(), 0x3EC9F4F0u);
    EXPECT_EQ(sw_steps(M1_SRC), 22);
    sw_set_plain(MIDI_CH, 1700);  // MPE
    // MPE adds two sources at the end of the list, indexes 22 and 23, and the hash has to change
    // along with that step count.
    EXPECT_EQ(sw_steps(M1_SRC), 24);
    EXPECT_EQ(sw_layout_hash(), 0x468811C0u);
}

}  // namespace
