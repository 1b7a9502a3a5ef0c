// Patch records: their bytes, applying and decoding them, encoding, fitting and publishing.
#include "engine_fixture.h"
#include "synth/edit_state.h"
#include "synth/param_table.h"
#include "synth/synth.h"

namespace {

using Records = Engine;
using Bytes = std::vector<uint8_t>;

// A record is the field's number, the count of bytes that follow, then the field with its low byte
// first: TEMPO's 0xE0, 0x2E is 0x2EE0, or 12000. Numbers from 255 up are written as 255, and the
// count then includes an extra byte with the number less 255. L1_DRAWN is 330, so its empty shape
// is 255, 2, 75 and a zero point count.
TEST_F(Records, RecordBytes) {
    struct Case {
        int32_t p;
        Bytes bytes;
    } cases[] = {
        {A_LEVEL, {4, 2, 0x00, 0xC0}},
        {TEMPO, {90, 4, 0xE0, 0x2E, 0x00, 0x00}},
        {SCALE_LIGHT, {255, 5, 169, 0, 0, 0, 0}},
        {CUTOFF, {32, 4, 0x33, 0x33, 0xB3, 0x00}},
        {FXF_MODE, {228, 2, 0, 0}},
        {L1_DRAWN, {255, 2, 75, 0}},  // an empty shape travels as its count byte
        {SUB_OCT, {27, 1, 0xFF}},
    };
    for (const Case& c : cases) EXPECT_EQ(record(c.p), c.bytes) << param_ident(c.p);
    EXPECT_EQ(record(A_HARM).size(), 2u + 48u);
    EXPECT_EQ(record(B_TABLE_NAME).size(), 3u + 6u);
    // Plain 0 gives the LFO a shape with points, so the record grows with it: three header bytes,
    // the count byte and five bytes a point.
    sw_set_plain(L1_DRAWN, 0);
    const int32_t points = sw_lfo_drawn(0)[0];
    EXPECT_EQ(record(L1_DRAWN).size(), size_t(3 + 1 + 5 * points));
    // SCALE_LIGHT, 255 + 169 = 424, is the highest number, so 425 is the first past the end. A
    // number without a field gives zero bytes.
    for (int32_t p : {425, -1, INT32_MAX}) EXPECT_EQ(sw_record(p), 0);
}

// REVERB_MIX is set before SCALE_KEY yet comes last, because the stream follows the numbers 4, 96,
// 134 and not the order of the edits. A knob travels as 16 bits, so 10000 becomes 0xFFFF, while
// SCALE_KEY's 300 travels as 3.
TEST_F(Records, EncodeGivesTheChangedFieldsInNumberOrder) {
    sw_set_plain(A_LEVEL, 10000);
    sw_set_plain(REVERB_MIX, 0);
    sw_set_plain(SCALE_KEY, 300);
    sw_set_plain(TEMPO, 14000);  // globals are never part of a patch
    EXPECT_EQ(encoded(), (Bytes{4, 2, 0xFF, 0xFF, 96, 1, 3, 134, 2, 0, 0}));
    sw_set_plain(CHORD, 200);
    const Bytes chord = {255, 2, 166, 2};  // numbers from 255 up are escaped
    const Bytes patch = encoded();
    // CHORD is number 255 + 166 = 421, so its four bytes follow the eleven checked above.
    ASSERT_EQ(patch.size(), 15u);
    EXPECT_EQ(Bytes(patch.end() - 4, patch.end()), chord);
    sw_apply(0, 1);
    EXPECT_EQ(encoded(), Bytes{});
}

// Records applied with sw_apply are the caller's own edits: those that land as sent leave no
// mark; a mark tells the caller that the engine stored something other than what it sent.
TEST_F(Records, ApplyCases) {
    // Three outcomes are kept apart. A record of the wrong size or with an unknown number is
    // skipped without a mark, FXF_MODE's one-byte form aside. A bad value is replaced by the
    // default, or clamped for TEMPO, and marked. A record cut short gives -1, but earlier ones
    // stay. Table 113 is valid for oscillator B, where it reads back as -100, and becomes 0 for A.
    // The zero-length escape has no number byte, so the next record starts right after it and its
    // 0x8000 reads back as 5000.
    struct Case {
        const char* what;
        Bytes bytes;
        int32_t result;
        int32_t p;
        int32_t plain;
        bool marked;
    } cases[] = {
        {"out-of-range list value restores the default", {31, 1, 200}, 0, FILTER_MODE, 200, true},
        {"legacy one-byte effects filter type", {228, 1, 3}, 0, FXF_MODE, 1300, false},
        {"legacy type past the old list is OFF", {228, 1, 11}, 0, FXF_MODE, 0, false},
        {"escaped record of length 0 is skipped", {255, 0, 4, 2, 0, 0x80}, 0, A_LEVEL, 5000, false},
        {"escape naming 425 is skipped", {255, 1, 170}, 0, A_LEVEL, 7500, false},
        {"wrong size is skipped", {4, 1, 5}, 0, A_LEVEL, 7500, false},
        {"truncated record: what came before stays", {5, 1, 3, 4, 2, 0}, -1, A_UNISON, 300, false},
        {"integer out of range", {5, 1, 9}, 0, A_UNISON, 100, true},
        {"cutoff above the top", {32, 4, 1, 0, 0, 1}, 0, CUTOFF, 7000, true},
        {"table of the other oscillator", {0, 2, 113, 0}, 0, A_TABLE, 0, true},
        {"own table", {13, 2, 113, 0}, 0, B_TABLE, -100, false},
        {"global tempo", {90, 4, 0xC8, 0x32, 0, 0}, 0, TEMPO, 13000, false},
        {"global tempo out of range is clamped", {90, 4, 0xE8, 0x03, 0, 0}, 0, TEMPO, 2000, true},
        {"global of two bytes is skipped", {90, 2, 0xC8, 0x32}, 0, TEMPO, 12000, false},
        {"setting through an escape", {255, 5, 165, 0x2C, 0x01, 0, 0}, 0, BEND_RANGE, 300, false},
        {"source list takes 24 values", {65, 1, 23}, 0, M1_SRC, 2300, false},
        {"source list value 24 is invalid", {65, 1, 24}, 0, M1_SRC, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sw_apply(0, 1);
        // Set explicitly because the case with a two-byte TEMPO expects 12000, while the case
        // before it leaves 2000.
        sw_set_plain(TEMPO, 12000);
        // Clearing comes last in the setup, so that sw_changed below reports on the apply alone.
        clear_marks();
        EXPECT_EQ(sw_apply(put(c.bytes), 0), c.result);
        EXPECT_EQ(sw_get_plain(c.p), c.plain);
        EXPECT_EQ(sw_changed(c.p), c.marked);
    }
}

TEST_F(Records, ApplyMarksOnlyWhatTheEngineCorrectedButDecodeMarksAll) {
    const Bytes edit = {4, 2, 0x34, 0x12, 31, 1, 99};
    const uint32_t gen = sw_gen();
    EXPECT_EQ(sw_apply(put(edit), 0), 0);
    // Adding half the divisor rounds to the nearest plain value: 0x1234 is 4660, which gives 711.
    EXPECT_EQ(sw_get_plain(A_LEVEL), (0x1234 * 10000 + 32767) / 65535);
    EXPECT_EQ(marked(), std::vector<int32_t>{FILTER_MODE});
    EXPECT_GE(sw_gen(), gen + 2) << "every applied record advances the counter";
    clear_marks();
    // FILTER_MODE already holds its default by now, but it is marked again: the mark compares what
    // is stored with the 99 that was sent, not with the value before.
    sw_apply(put(edit), 0);
    EXPECT_EQ(marked(), std::vector<int32_t>{FILTER_MODE});
    EXPECT_EQ(sw_decode(put(edit)), 0);
    EXPECT_EQ(marked().size(), 425u);
}

TEST_F(Records, ResetStartsFromTheDefaultSound) {
    sw_set_plain(A_LEVEL, 100);
    const uint32_t gen = sw_gen();
    // This counter moves by exactly one for a reset, whereas sw_gen just has to advance.
    const uint32_t generation = edit().generation;
    EXPECT_EQ(sw_apply(put({5, 1, 4}), 1), 0);
    EXPECT_EQ(encoded(), (Bytes{5, 1, 4}));
    EXPECT_EQ(marked(), std::vector<int32_t>{}) << "the reset clears the marks";
    EXPECT_GT(sw_gen(), gen);
    EXPECT_EQ(edit().generation, generation + 1);
}

// The fields cover the different encodings: a drawn shape of variable length, harmonics, list
// values, a negative curve and an escaped number.
TEST_F(Records, EncodeDecodeRoundTrip) {
    sw_set_plain(L2_DRAWN, 7);
    sw_set_plain(A_HARM, 5 * 256 + 77);
    sw_set_plain(FILTER_MODE, 5500);
    sw_set_plain(FXF_MODE, 3000);
    sw_set_plain(M7_CURVE, -4200);
    sw_set_plain(CHORD, 1100);
    sw_set_plain(A_TABLE, 6100);
    sw_set_plain(FX_SLOT7, 1000);
    const Bytes patch = encoded();
    // The raw image is kept beside the records, so that a field byte the stream fails to restore
    // shows up even if both encodings agree.
    const Bytes image(edit().image, edit().image + PATCH_BYTES);
    sw_apply(0, 1);
    EXPECT_EQ(sw_decode(put(patch)), 0);
    EXPECT_EQ(Bytes(edit().image, edit().image + PATCH_BYTES), image);
    EXPECT_EQ(encoded(), patch);
}

TEST_F(Records, DrawnShapeRecordsAreNormalised) {
    // Two points, then a record claiming one point: count 1 is no shape.
    EXPECT_EQ(sw_apply(put({255, 12, 75, 2, 0, 0, 0, 0, 128, 0xFF, 0xFF, 0xFF, 0xFF, 128}), 0), 0);
    // The first record counts 12 bytes: the number byte, the point count and two points of five
    // bytes.
    EXPECT_EQ(text(L1_DRAWN), "DRAWN");
    EXPECT_EQ(sw_apply(put({255, 7, 75, 1, 0, 0, 9, 9, 128}), 0), 0);
    EXPECT_EQ(text(L1_DRAWN), "POINTS");
    // The 86 bytes are the count and 17 points of five bytes. All must be zero, including those
    // the earlier two-point shape had filled.
    for (int i = 0; i < 86; ++i) EXPECT_EQ(sw_lfo_drawn(0)[i], 0) << i;
}

TEST_F(Records, TableNamesAndTables) {
    // A table other than 0 is chosen first, so that the fallback caused by the unknown name can be
    // seen.
    sw_set_plain(A_TABLE, 500);
    clear_marks();
    EXPECT_EQ(sw_apply(put({255, 7, 61, 'W', 'A', 'V', 'E', 'S', 'X'}), 0), 0);
    EXPECT_EQ(text(A_TABLE_NAME), "WAVES") << "byte 5 is always NUL";
    EXPECT_EQ(sw_get_plain(A_TABLE), 0) << "no loaded user table has that name";
    // Both differ from what the caller sent or had: the table fell back to 0, and the sixth name
    // byte, X, was replaced by NUL.
    EXPECT_EQ(marked(), (std::vector<int32_t>{A_TABLE, A_TABLE_NAME}));
    EXPECT_EQ(sw_apply(put({255, 7, 62, 'A', 'B', 0x01, 'C', 0, 0}), 0), 0);
    EXPECT_EQ(text(B_TABLE_NAME), "AB") << "a name ends at its first unprintable byte";
    // The C after the unprintable byte is zeroed as well, so no leftover text travels in the
    // record.
    EXPECT_EQ(record(B_TABLE_NAME), (Bytes{255, 7, 62, 'A', 'B', 0, 0, 0, 0}));
    EXPECT_EQ(sw_apply(put({0, 2, 7, 0}), 0), 0);
    EXPECT_EQ(text(A_TABLE_NAME), "") << "a factory table clears the name";
    EXPECT_EQ(text(A_TABLE), "TRI SUB");
}

TEST_F(Records, DecodingOrTruncatedStreamsNeverLeaveAnEffectInTwoSlots) {
    struct Case {
        Bytes bytes;
        int32_t result;
    } cases[] = {
        {{186, 1, 5}, 0},           // slot 1 CHORUS while slot 2 holds it
        {{186, 1, 5, 4, 2, 0}, -1}, // the same, then a record cut short
    };
    for (const Case& c : cases) {
        sw_apply(0, 1);
        // The duplicate is removed even when the stream ends in -1, since the records before the
        // cut have already landed.
        EXPECT_EQ(sw_apply(put(c.bytes), 0), c.result);
        EXPECT_EQ(sw_get_plain(FX_SLOT1), 500);
        EXPECT_EQ(sw_get_plain(FX_SLOT2), 0) << "the later duplicate is emptied";
        EXPECT_TRUE(sw_changed(FX_SLOT2));
        // Decoding starts from the default sound, where slot 2 holds CHORUS again, so the
        // duplicate arises afresh.
        EXPECT_EQ(sw_decode(put(c.bytes)), c.result);
        EXPECT_EQ(sw_get_plain(FX_SLOT2), 0);
    }
}

TEST_F(Records, DecodeWithMpeRoutesTheFirstThreeEmptySlots) {
    // MIDI_CH is no part of the patch and outlives both decodes, so the rule applies to each. The
    // first finds slots 3 to 5 empty. The second starts from the defaults again, empties slots 1
    // and 2 as well, and the three routes land in 1 to 3, leaving 4 free.
    sw_set_plain(MIDI_CH, 1700);
    EXPECT_EQ(sw_decode(0), 0);
    EXPECT_EQ(sw_get_plain(M1_SRC), 100) << "slots 1 and 2 hold the LFO sources by default";
    EXPECT_EQ(sw_get_plain(M3_SRC), 2300);
    EXPECT_EQ(sw_get_plain(M5_DEST), 500);
    EXPECT_EQ(sw_decode(put({65, 1, 0, 68, 1, 0})), 0);  // an empty matrix
    EXPECT_EQ(sw_get_plain(M1_SRC), 2300);
    EXPECT_EQ(sw_get_plain(M1_DEST), 7200);
    EXPECT_EQ(sw_get_plain(M1_BIP), 100);
    EXPECT_EQ(sw_get_plain(M2_SRC), 2200);
    EXPECT_EQ(sw_get_plain(M3_DEST), 500);
    EXPECT_EQ(sw_get_plain(M4_SRC), 0);
}

// An oversized patch: drawn shapes on all four LFOs, LFO 4 feeding the cutoff, aux settings.
void big_patch() {
    // Plain 0 fills in a drawn shape, which makes these four the long records that fitting can
    // drop.
    for (int32_t p : {L1_DRAWN, L2_DRAWN, L3_DRAWN, L4_DRAWN}) sw_set_plain(p, 0);
    sw_apply(Engine::put({71, 1, 6, 72, 1, 9, 73, 2, 0x00, 0x40}), 0);  // slot 3: LFO 4 -> CUTOFF
    sw_set_plain(M9_AUX, 1300);
    sw_set_plain(M9_CURVE, 5000);
}

TEST_F(Records, FitSetsBackUnusedLfosFirst) {
    big_patch();
    const int32_t full = sw_encode();
    EXPECT_EQ(sw_fit(full), 0) << "already fits";
    const uint32_t published = synth_patches().publish_generation;
    // The result is a bit mask of what was set back: bits 0 to 3 for LFOs 1 to 4, bit 4 for the
    // aux settings. One byte too many costs one LFO, and of the unused ones the highest goes
    // first, so the answer is 4.
    EXPECT_EQ(sw_fit(full - 1), 4) << "LFO 4 feeds the matrix: LFO 3 goes first";
    EXPECT_LE(sw_encode(), full - 1);
    EXPECT_EQ(sw_lfo_drawn(2)[0], 0);
    EXPECT_NE(sw_lfo_drawn(3)[0], 0);
    EXPECT_EQ(marked().size(), 425u);
    // Fitting publishes its result itself, and once. The count was read after the call that
    // changed nothing.
    EXPECT_EQ(synth_patches().publish_generation, published + 1);
}

TEST_F(Records, FitFallsBackToUsedLfosThenAuxSettings) {
    big_patch();
    EXPECT_EQ(sw_fit(0), 1 | 2 | 4 | 8 | 16);
    EXPECT_EQ(sw_encode(), 0) << "setting LFO 4 back also cleared the slot it fed";
    big_patch();
    // CUTOFF is not among the things fitting gives up, so its six-byte record remains and a limit
    // of 0 cannot be met.
    sw_set_plain(CUTOFF, 0);
    EXPECT_EQ(sw_fit(0), 1 | 2 | 4 | 8 | 16 | 32) << "still too big: bit 5 says so";
    EXPECT_EQ(encoded(), (Bytes{32, 4, 0, 0, 0, 0}));
}

TEST_F(Records, PublishHandsTheImageOverAndFlagsWholePatches) {
    const SynthPatches& s = synth_patches();
    // Takes whatever setup left pending, so that the checks below see this test's own publishes.
    synth_take_reset();
    synth_take_patch();
    sw_set_plain(A_LEVEL, 1234);
    sw_publish();
    EXPECT_EQ(Bytes(s.published[s.newest], s.published[s.newest] + PATCH_BYTES),
              Bytes(edit().image, edit().image + PATCH_BYTES));
    EXPECT_FALSE(synth_reset_arrived()) << "a single edit is no whole new patch";
    EXPECT_TRUE(synth_take_patch());
    EXPECT_FALSE(synth_take_patch()) << "taken once";
    // Taking the patch is what copies the published image into working.
    EXPECT_EQ(Bytes(s.working, s.working + PATCH_BYTES), Bytes(edit().image, edit().image + PATCH_BYTES));
    const uint8_t older = s.newest;
    sw_decode(0);
    sw_publish();
    // Successive publishes use different buffers, with newest naming the one to read.
    EXPECT_NE(s.newest, older);
    EXPECT_TRUE(synth_reset_arrived());
    synth_take_reset();
    sw_publish();
    EXPECT_FALSE(synth_reset_arrived()) << "the generation was already handed over";
}

}  // namespace
