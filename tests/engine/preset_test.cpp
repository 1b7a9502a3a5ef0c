// Factory presets: the table, the packed streams, loading, and the patches they give.
#include <algorithm>
#include <string>

#include "engine_fixture.h"
#include "presets/preset_codes.h"
#include "presets/preset_load.h"
#include "presets/preset_table.h"
#include "synth/edit_state.h"
#include "synth/param_table.h"

namespace {

// Starts as sw_init leaves the engine: on factory preset 0.
class Presets : public Engine {
public:
    // Replaces the fixture's own SetUp, so these tests begin on preset 0 instead of the default
    // sound.
    void SetUp() override { sw_init(); }
};
using Bytes = std::vector<uint8_t>;
using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// Pairs of field number and plain value in the order of the packed stream, which is not number
// order: 130 precedes 4.
const Pairs kSupersaw = {{130, 200}, {4, 8660}, {5, 400}, {6, 3500}, {32, 8863}, {39, 1733}, {43, 4163}, {89, 3120}, {134, 1800}};
const Pairs kTranceGate = {{130, 200}, {138, 1500}, {4, 8660}, {5, 400}, {6, 3200}, {32, 8452},
                           {39, 1256}, {43, 2627}, {89, 2850}, {134, 2200}, {141, 2750}};

Pairs stream_pairs(int32_t i) {
    const PresetEntry& e = preset_entry(i);
    PresetReader r = preset_reader(preset_data(), preset_data_bytes(), e.offset);
    Pairs out;
    // The reader takes the previous number along with the stream, and -1 stands for none before
    // the first pair. The entry's count ends the loop, and number and value must be read in turn
    // because both advance the same reader.
    int32_t p = -1;
    for (int32_t k = 0; k < e.count; ++k) {
        p = read_preset_param(&r, p);
        out.push_back({p, read_preset_value(&r)});
    }
    return out;
}

Bytes patch_image() { return Bytes(edit().image, edit().image + PATCH_BYTES); }

// Rounds to the nearest of 65535 steps by adding half the divisor: 8660 gives 56753.
int32_t knob_of_plain(int32_t plain) { return int32_t((int64_t(plain) * 65535 + 5000) / 10000); }

// The record a pair leaves, built from the field layout: id, length, little-endian field bytes.
Bytes record_of_pair(int32_t p, int32_t plain) {
    const ParamDesc d = param_table_desc(p);
    int32_t field = d.kind == K_KNOB ? knob_of_plain(plain) : plain / 100;
    // The cutoff has 24 bits, made by repeating the knob's high byte at the bottom, so that full
    // knob 0xFFFF becomes full 0xFFFFFF. For 8863 the knob is 0xE2E4 and the field 0xE2E4E2.
    if (d.kind == K_CUTOFF) field = knob_of_plain(plain) * 256 + (knob_of_plain(plain) >> 8);
    // A single number byte is enough for the pairs used here, which stop at 141; from 255 up the
    // escaped form would be needed.
    Bytes out = {uint8_t(p), d.size};
    for (int32_t b = 0; b < d.size; ++b) out.push_back(uint8_t(uint32_t(field) >> (8 * b)));
    return out;
}

Bytes records_of_pairs(Pairs pairs) {
    // sw_encode writes in number order, so the stream's order has to be undone before comparing.
    std::sort(pairs.begin(), pairs.end());
    Bytes out;
    for (auto [p, plain] : pairs) {
        Bytes r = record_of_pair(p, plain);
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

TEST_F(Presets, TableHoldsAHundredNamedPresetsInCategoryOrder) {
    ASSERT_EQ(sw_preset_count(), 100);
    // Category c runs from entry c up to but not including entry c + 1, and the final 100 closes
    // the last one. Preset 71 thus falls in category 5, from 70 to 83.
    const int32_t first_of_category[] = {0, 20, 33, 41, 57, 70, 84, 100};
    for (int32_t c = 0; c < 7; ++c)
        for (int32_t i = first_of_category[c]; i < first_of_category[c + 1]; ++i) EXPECT_EQ(sw_preset_category(i), c) << i;
    for (int32_t i = 0; i < 100; ++i) {
        const std::string name = sw_preset_name(i);
        EXPECT_TRUE(!name.empty() && name.size() <= 16) << i;
        for (char ch : name) EXPECT_TRUE(ch >= 0x20 && ch <= 0x7e && !(ch >= 'a' && ch <= 'z')) << name;
    }
    EXPECT_EQ(std::string(sw_preset_name(71)), "TRANCE GATE");
    EXPECT_EQ(std::string(sw_preset_name(84)), "SUPERSAW");
    for (int32_t i : {100, -1, INT32_MAX}) {
        EXPECT_EQ(std::string(sw_preset_name(i)), "");
        // Category 0 is also a real category, so the empty name is what tells a bad number apart.
        EXPECT_EQ(sw_preset_category(i), 0);
    }
}

TEST_F(Presets, SupersawAndTranceGateHoldExactlyTheirPairs) {
    EXPECT_EQ(stream_pairs(84), kSupersaw);
    EXPECT_EQ(stream_pairs(71), kTranceGate);
    const uint8_t* start = preset_data() + preset_entry(84).offset;
    EXPECT_EQ(Bytes(start, start + 5), (Bytes{0xC4, 0x14, 0x30, 0x09, 0xEC}));
    for (auto [i, pairs] : {std::pair{84, kSupersaw}, std::pair{71, kTranceGate}}) {
        sw_preset_load(i);
        // Equality also shows that loading changed no patch field beyond the listed pairs.
        EXPECT_EQ(encoded(), records_of_pairs(pairs)) << i;
    }
}

TEST_F(Presets, LoadStartsFromTheDefaultSoundMarksEverythingAndPassesOverGlobals) {
    // SUPERSAW has no A_SEMI pair, so finding 0 afterwards proves the load began from the
    // defaults.
    sw_set_plain(A_SEMI, 500);
    sw_set_plain(TEMPO, 9000);
    clear_marks();
    const uint32_t before = sw_gen();
    sw_preset_load(84);
    EXPECT_EQ(sw_get_plain(A_SEMI), 0);
    EXPECT_EQ(marked().size(), 425u);
    EXPECT_NE(sw_gen(), before);
    EXPECT_EQ(sw_get_plain(TEMPO), 9000);

    // A stream that names TEMPO (escape, 90, common 10000) and then A_UNISON (escape, 5, 400).
    const uint8_t stream[] = {0b11000010, 0b11010100, 0b10110000, 0b00001011, 0b01100000};
    preset_apply_stream(stream, 5, 0, 2);
    EXPECT_EQ(sw_get_plain(TEMPO), 9000);
    // A global's value must still be read from the stream when it is passed over, or the next pair
    // would be decoded from the wrong bits.
    EXPECT_EQ(sw_get_plain(A_UNISON), 400);
}

TEST_F(Presets, LoadRunsTheMpeRoutingRule) {
    sw_set_plain(MIDI_CH, 1700);
    sw_preset_load(84);
    // SUPERSAW sets no matrix slot and the defaults occupy slots 1 and 2, so the first route lands
    // in slot 3.
    EXPECT_EQ(sw_get_plain(M3_SRC), 2300);
    EXPECT_EQ(sw_get_plain(M3_DEST), 7200);
}

TEST_F(Presets, NumbersOutsideTheTableLoadNothing) {
    sw_set_plain(A_SEMI, 500);
    clear_marks();
    for (int32_t i : {100, -1, INT32_MIN}) sw_preset_load(i);
    // A bad number must not even trigger the reset that begins a normal load.
    EXPECT_EQ(sw_get_plain(A_SEMI), 500);
    EXPECT_TRUE(marked().empty());
}

TEST_F(Presets, StartIsPresetZero) {
    const Bytes at_start = encoded();
    // Starting up leaves no marks, unlike sw_preset_load, which marks all 425 fields.
    EXPECT_TRUE(marked().empty());
    sw_preset_load(0);
    EXPECT_EQ(encoded(), at_start);
}

TEST_F(Presets, EveryPresetEncodesAndDecodesBackToItself) {
    for (int32_t i = 0; i < 100; ++i) {
        sw_preset_load(i);
        const Bytes patch = encoded();
        const Bytes image = patch_image();
        // Decoding rebuilds the sound from the defaults, so the patch bytes alone must carry
        // everything the preset set.
        ASSERT_EQ(sw_decode(put(patch)), 0) << i;
        EXPECT_EQ(encoded(), patch) << i;
        EXPECT_EQ(patch_image(), image) << i;
    }
}

}  // namespace
