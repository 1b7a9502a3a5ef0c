// The MIDI map: learnable controllers, the default map, assignment, the NRPN numbers and the
// map's byte form.
#include <vector>

#include "engine_fixture.h"

namespace {

using MidiMap = Engine;

// A map takes one byte plus three per entry, so even all 102 learnable controllers need only 307
// of the 512 bytes. An encoder answer of 0, given when the buffer is too small, would come back as
// an empty vector.
std::vector<uint8_t> encoded_map() {
    uint8_t out[512];
    const int32_t n = sw_midimap_encode(out, int32_t(sizeof out));
    return std::vector<uint8_t>(out, out + n);
}

TEST_F(MidiMap, LearnableControllersAreThe102OutsideTheReservedOnes) {
    const std::vector<int> reserved = {0, 1, 6, 32, 38, 64, 65, 66, 67, 68, 69, 88, 96, 97, 98, 99, 100, 101,
                                       120, 121, 122, 123, 124, 125, 126, 127};
    int learnable = 0;
    for (int cc = 0; cc < 128; ++cc) {
        const bool is_reserved = std::find(reserved.begin(), reserved.end(), cc) != reserved.end();
        EXPECT_EQ(sw_midimap_learnable(cc), is_reserved ? 0 : 1) << "CC " << cc;
        // Counting the answers also checks the list above: its 26 numbers leave 128 - 26 = 102
        // controllers.
        learnable += sw_midimap_learnable(cc);
    }
    EXPECT_EQ(learnable, 102);
    // The numbers just outside 0 to 127 must be answered too, not used as an index: 0 for
    // learnable, -1 for the parameter.
    EXPECT_EQ(sw_midimap_learnable(-1), 0);
    EXPECT_EQ(sw_midimap_learnable(128), 0);
    EXPECT_EQ(sw_midimap_param(128), -1);
    EXPECT_EQ(sw_midimap_param(-5), -1);
}

TEST_F(MidiMap, DefaultMapHoldsItsFiftyFourEntries) {
    const struct {
        int cc, param;
    } some[] = {{5, GLIDE},  {7, LEVEL},          {16, MACRO1},    {19, MACRO4},    {31, FILTER_MIX},
                {74, CUTOFF}, {84, -1},           {85, E2_RELEASE}, {89, -1},       {90, HYPER_MIX},
                {102, FLANGER_MIX}, {114, ARP_GATE}, {115, -1},    {2, -1}};
    // The entries with -1 (84, 89, 115 and 2) are learnable controllers that the default map
    // leaves free.
    for (auto c : some) EXPECT_EQ(sw_midimap_param(c.cc), c.param) << "CC " << c.cc;
    int mapped = 0;
    for (int cc = 0; cc < 128; ++cc) mapped += sw_midimap_param(cc) >= 0;
    EXPECT_EQ(mapped, 54);
    EXPECT_EQ(sw_param_cc(CUTOFF), 74);
    EXPECT_EQ(sw_param_cc(A_TABLE), -1);
    // 425 is one past the last parameter number, so the lookup has to refuse it.
    EXPECT_EQ(sw_param_cc(425), -1);
    const std::vector<uint8_t> bytes = encoded_map();
    // One leading byte and 54 entries of three bytes make 163. An entry is the controller, then
    // the low and the high byte of the NRPN number.
    ASSERT_EQ(bytes.size(), 163u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 1, bytes.begin() + 4), (std::vector<uint8_t>{5, 92, 0}))
        << "GLIDE (93) has NRPN number 92";
}

TEST_F(MidiMap, AssignTakesOnlyLearnableControllersAndNumberedAutomatableParameters) {
    const uint32_t gen = sw_midimap_gen();
    // CC 74 held CUTOFF, so the new assignment replaces it and CUTOFF is left without a
    // controller.
    EXPECT_EQ(sw_midimap_assign(74, 0), 1) << "A_TABLE is automatable and has NRPN 0";
    EXPECT_EQ(sw_midimap_param(74), 0);
    EXPECT_EQ(sw_param_cc(CUTOFF), -1);
    EXPECT_GT(sw_midimap_gen(), gen);

    // Taken after the accepted assignment, so that the refusals below are measured against a
    // settled count.
    const uint32_t before = sw_midimap_gen();
    EXPECT_EQ(sw_midimap_assign(74, TEMPO), 0) << "TEMPO is neither automatable nor numbered";
    EXPECT_EQ(sw_midimap_assign(1, CUTOFF), 0) << "the mod wheel is no mappable controller";
    EXPECT_EQ(sw_midimap_assign(64, CUTOFF), 0);
    EXPECT_EQ(sw_midimap_assign(74, 425), 0);
    EXPECT_EQ(sw_midimap_assign(200, CUTOFF), 0);
    EXPECT_EQ(sw_midimap_gen(), before) << "a refused assignment changes nothing";
    EXPECT_EQ(sw_midimap_param(74), 0);

    // Puts CUTOFF back on CC 74; without that, moving it to CC 20 could not show that the old
    // controller is released.
    sw_midimap_reset();
    EXPECT_EQ(sw_midimap_assign(20, CUTOFF), 1);
    EXPECT_EQ(sw_midimap_param(20), CUTOFF);
    EXPECT_EQ(sw_midimap_param(74), -1) << "a parameter has one controller";
    // Parameter -1 clears the controller and counts as a successful assignment.
    EXPECT_EQ(sw_midimap_assign(20, -1), 1);
    EXPECT_EQ(sw_midimap_param(20), -1);
    EXPECT_EQ(sw_param_cc(CUTOFF), -1);
}

// 16383 means that a parameter has no number. Parameters without one use none up, so the numbers
// run on across the gaps: 147 has 146, 148 has none, and 182 carries on with 147.
TEST_F(MidiMap, NrpnNumbersRunInTheirFixedOrder) {
    const struct {
        int param, nrpn;
    } cases[] = {{0, 0},      {89, 89},     {TEMPO, 16383}, {MONO, 90},   {147, 146},   {148, 16383},
                 {182, 147},  {185, 150},   {190, 16383},   {191, 151},   {MACRO4, 275}, {316, 16383},
                 {318, 276},  {329, 287},   {334, 288},     {337, 291},   {340, 292},   {416, 368},
                 {417, 16383}, {CHORD, 369}, {ARP_SCALE, 16383}, {SCALE_LIGHT, 16383}, {425, 16383}, {-1, 16383}};
    for (auto c : cases) EXPECT_EQ(sw_param_nrpn(c.param), c.nrpn) << "parameter " << c.param;
    std::vector<int> seen(370, 0);
    int numbered = 0;
    for (int p = 0; p < 425; ++p) {
        const int n = sw_param_nrpn(p);
        if (n == 16383) continue;
        // Guards the index into seen, which has room for 0 to 369 only; an assertion is needed
        // because an expectation would go on to write past the end.
        ASSERT_LT(n, 370);
        ++seen[n];
        ++numbered;
    }
    EXPECT_EQ(numbered, 370);
    // With 370 numbered parameters and every count at exactly 1, the numbers 0 to 369 have neither
    // a gap nor a duplicate.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 370) << "each number names one parameter";
}

TEST_F(MidiMap, BytesRoundTripAndNameParametersByNrpn) {
    ASSERT_EQ(sw_midimap_assign(2, A_TABLE), 1);
    ASSERT_EQ(sw_midimap_assign(119, CHORD), 1);
    ASSERT_EQ(sw_midimap_assign(74, -1), 1);
    const std::vector<uint8_t> mine = encoded_map();
    // The default 54 entries, plus CC 2 and CC 119, less CC 74, make 55.
    EXPECT_EQ(mine.size(), 1u + 55 * 3);
    EXPECT_EQ(std::vector<uint8_t>(mine.end() - 3, mine.end()), (std::vector<uint8_t>{119, 369 & 0xff, 369 >> 8}));
    // Going back to the default map gives the decoder something to change; otherwise the
    // comparison after it would pass even if it did nothing.
    sw_midimap_reset();
    ASSERT_NE(encoded_map(), mine);
    const uint32_t gen = sw_midimap_gen();
    EXPECT_EQ(sw_midimap_decode(mine.data(), int32_t(mine.size())), 0);
    EXPECT_EQ(encoded_map(), mine);
    EXPECT_GT(sw_midimap_gen(), gen);
    EXPECT_EQ(sw_midimap_param(119), CHORD);
    EXPECT_EQ(sw_midimap_param(74), -1);

    uint8_t small[10];
    // The map needs 166 bytes here, and the encoder answers 0 instead of a count for a part of it.
    EXPECT_EQ(sw_midimap_encode(small, int32_t(sizeof small)), 0) << "55 entries do not fit in 10 bytes";
    EXPECT_EQ(sw_midimap_encode(small, 0), 0);
}

TEST_F(MidiMap, DecodeRefusesWhatIsNoMapAndSkipsEntriesItCannotAssign) {
    const std::vector<uint8_t> before = encoded_map();
    // In turn: no bytes, a wrong first byte, an entry cut short, one byte left over after a whole
    // entry, and a wrong first byte before a well-formed entry. Each must leave the present map as
    // it was.
    const std::vector<std::vector<uint8_t>> refused = {{}, {2}, {1, 74}, {1, 74, 32, 0, 9}, {0, 74, 32, 0}};
    for (const auto& bytes : refused) {
        EXPECT_EQ(sw_midimap_decode(bytes.data(), int32_t(bytes.size())), -1) << bytes.size() << " bytes";
        EXPECT_EQ(encoded_map(), before);
    }
    // NRPN 370 names nothing, CC 1 and CC 130 are not mappable; NRPN 32 on CC 20 is CUTOFF.
    const std::vector<uint8_t> mixed = {1, 30, 370 & 0xff, 370 >> 8, 1, 32, 0, 130, 32, 0, 20, 32, 0};
    EXPECT_EQ(sw_midimap_decode(mixed.data(), int32_t(mixed.size())), 0);
    // Decoding replaces the whole map and does not merge: the default entries are gone and only
    // the one assignable entry is left.
    EXPECT_EQ(encoded_map(), (std::vector<uint8_t>{1, 20, 32, 0}));
    // The leading byte alone is a valid map with no entries, unlike the empty input refused above.
    const std::vector<uint8_t> empty = {1};
    EXPECT_EQ(sw_midimap_decode(empty.data(), 1), 0);
    EXPECT_EQ(encoded_map(), empty);
}

}  // namespace
