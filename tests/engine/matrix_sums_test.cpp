// Matrix sums: a slot's reach from its source, bipolar slots, aux sources, curves and the set-up's
// rules for which slots count.
#include "engine/matrix_sums.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/matrix_outputs.h"
#include "fixed.h"
#include "matrix_test_support.h"

namespace {

using matrix_test::Slot;

// A unipolar slot moves its knob by amount x source >> 23, so this largest amount at 1.0 gives
// 65534, one short of the whole knob range.
constexpr int16_t kFull = 32767;
constexpr int32_t kHalf = ONE_Q24 / 2;

// Sources a case does not set stay at 0, which a unipolar slot turns into no movement but a
// bipolar one into its full amount taken off.
struct Sources {
    int32_t v[MOD_SOURCE_VALUES] = {};
};

// Takes the route from patch bytes to offsets: the slots go into a default image, matrix_setup
// reads the image, and matrix_sums combines the set-up with the source values. The result has one
// entry per destination, in knob units and not yet clamped, since only modulated_knob knows the
// knob.
std::vector<int32_t> sums_of(const std::vector<Slot>& slots, const Sources& src) {
    const std::vector<uint8_t> image = matrix_test::patch_with(slots);
    MatrixSetup m;
    matrix_setup(m, image.data());
    std::vector<int32_t> sums(DEST_COUNT);
    matrix_sums(m, src.v, sums.data());
    return sums;
}

struct Case {
    std::string name;
    std::vector<Slot> slots;
    std::vector<std::pair<int, int32_t>> sources;  // source value index, Q24 value
    int32_t knob;   // the destination's knob
    int32_t moved;  // the knob with the sum
};

TEST(MatrixSums, EachSlotKindMovesItsKnobAsFarAsItShould) {
    const int32_t quarter = ONE_Q24 / 4;
    // A unipolar slot adds 2 x amount x source, a bipolar one amount x (2 x source - 1), and an
    // aux scales the result. With the centred LFO at 0.75 a bipolar slot adds 32767 / 2, rounded
    // down to 16383; reading the plain 0 instead would take off 32767. For the bipolar slot with
    // an aux of 0.5, -32767 x 0.5 rounds down to -16384; applying the aux before centring would
    // leave the source at 0 and take off all 32767.
    const std::vector<Case> cases = {
        {"unipolar +100 % from 1.0", {{SRC_MACRO1, DEST_A_POS, kFull}}, {{SRC_MACRO1, ONE_Q24}}, 0, 65534},
        {"two of them clamp at the top", {{SRC_MACRO1, DEST_A_POS, kFull}, {SRC_MACRO1, DEST_A_POS, kFull}},
         {{SRC_MACRO1, ONE_Q24}}, 0, 65535},
        {"negative amount from 1.0", {{SRC_MACRO1, DEST_A_POS, -kFull}}, {{SRC_MACRO1, ONE_Q24}}, 65535, 1},
        {"source beyond 1.0 counts as 1.0", {{SRC_MACRO1, DEST_A_POS, 16384}}, {{SRC_MACRO1, 3 * ONE_Q24}}, 0, 32768},
        {"bipolar at 0.5 adds nothing", {{SRC_MACRO1, DEST_A_POS, kFull, true}}, {{SRC_MACRO1, kHalf}}, 30000, 30000},
        {"bipolar at 0 takes the amount off", {{SRC_MACRO1, DEST_A_POS, kFull, true}}, {{SRC_MACRO1, 0}}, 40000,
         40000 - 32767},
        {"bipolar LFO reads the centred value", {{SRC_LFO1, DEST_A_POS, kFull, true}},
         {{SRC_LFO1, 0}, {SRC_LFO1_CENTRED, kHalf + quarter}}, 30000, 30000 + 16383},
        {"unipolar LFO reads the plain value", {{SRC_LFO1, DEST_A_POS, kFull}},
         {{SRC_LFO1, quarter}, {SRC_LFO1_CENTRED, ONE_Q24}}, 30000, 30000 + 16383},
        {"x AUX scales by the aux", {{SRC_MACRO1, DEST_A_POS, kFull, false, SRC_MACRO2, 0}},
         {{SRC_MACRO1, ONE_Q24}, {SRC_MACRO2, quarter}}, 0, 16383},
        {"x 1-AUX scales by one minus the aux", {{SRC_MACRO1, DEST_A_POS, kFull, false, SRC_MACRO2, 1}},
         {{SRC_MACRO1, ONE_Q24}, {SRC_MACRO2, quarter}}, 0, 49150},
        {"x 1-AUX without an aux does nothing", {{SRC_MACRO1, DEST_A_POS, kFull, false, 0, 1}},
         {{SRC_MACRO1, ONE_Q24}}, 0, 0},
        {"bipolar with an aux centres before the aux", {{SRC_MACRO1, DEST_A_POS, kFull, true, SRC_MACRO2, 0}},
         {{SRC_MACRO1, 0}, {SRC_MACRO2, kHalf}}, 40000, 40000 - 16384},
        {"no source does nothing", {{SRC_NONE, DEST_A_POS, kFull}}, {}, 0, 0},
        {"a source beyond the list does nothing", {{24, DEST_A_POS, kFull}}, {}, 0, 0},
        {"a destination beyond the list does nothing", {{SRC_MACRO1, DEST_COUNT, kFull}}, {{SRC_MACRO1, ONE_Q24}},
         0, 0},
        {"curve +127 rises at once", {{SRC_MACRO1, DEST_A_POS, kFull, false, 0, 0, 127}},
         {{SRC_MACRO1, quarter}}, 0, 65534},
        {"curve -127 stays low until the end", {{SRC_MACRO1, DEST_A_POS, kFull, false, 0, 0, -127}},
         {{SRC_MACRO1, kHalf}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sources src;
        for (auto [s, v] : c.sources) src.v[s] = v;
        const std::vector<int32_t> sums = sums_of(c.slots, src);
        // Only A_POS is looked at, so the row with a destination beyond the list shows that such a
        // slot does not spill onto this knob. The clamp happens here: two full slots sum to 131068
        // and the knob stops at 65535.
        EXPECT_EQ(modulated_knob(c.knob, sums[DEST_A_POS]), c.moved);
    }
}

TEST(MatrixSums, CurvesBendTheSourceBetweenItsEnds) {
    for (int8_t c : {int8_t(-100), int8_t(-20), int8_t(20), int8_t(100)}) {
        SCOPED_TRACE(int(c));
        // Starts below any expected sum, so that 0 for a source of 0 passes the order check; it
        // starts again for each curve.
        int32_t last = -1;
        for (int32_t t = 0; t <= ONE_Q24; t += ONE_Q24 / 16) {
            Sources src;
            src.v[SRC_MACRO1] = t;
            const int32_t sum = sums_of({{SRC_MACRO1, DEST_A_POS, kFull, false, 0, 0, c}}, src)[DEST_A_POS];
            EXPECT_GE(sum, last) << "a curve keeps the order of its inputs";
            // What the slot would add without a curve: 0 at the bottom, 32767 at the middle, 65534
            // at the top. The bend is checked only at the middle, by a margin of 1000, while the
            // ends may be off by 2 from rounding.
            const int32_t straight = int32_t((int64_t(kFull) * t) >> 23);
            if (t == 0 || t == ONE_Q24) EXPECT_NEAR(sum, straight, 2) << "the ends stay where they are";
            if (t == kHalf) {
                if (c > 0) EXPECT_GT(sum, straight + 1000) << "a positive curve rises early";
                else EXPECT_LT(sum, straight - 1000) << "a negative curve rises late";
            }
            last = sum;
        }
    }
}

TEST(MatrixSums, CurvesBeyondTheEighthActStraight) {
    std::vector<Slot> slots;
    // Nine slots with nine different curves, 60 to 68, each on its own destination, so that every
    // sum shows the shape of a single curve. Equal curve values would not do, as the limit is on
    // distinct ones.
    for (int8_t i = 0; i < 9; ++i) slots.push_back({SRC_MACRO1, uint8_t(DEST_A_POS + i), 16384, false, 0, 0, int8_t(60 + i)});
    Sources src;
    src.v[SRC_MACRO1] = kHalf;
    const std::vector<int32_t> sums = sums_of(slots, src);
    // A source of 0.5 with amount 16384 adds 16384 when straight. The eighth slot must exceed that
    // by over 1000, the ninth must match it exactly.
    const int32_t straight = int32_t((16384LL * kHalf) >> 23);
    EXPECT_GT(sums[DEST_A_POS + 7], straight + 1000) << "the eighth distinct curve has its shape";
    EXPECT_EQ(sums[DEST_A_POS + 8], straight) << "the ninth has none";
}

TEST(MatrixSetupRules, LfosInUseFollowTheSlotsThatReachSound) {
    struct Row {
        std::string name;
        std::vector<Slot> slots;
        // One bit per LFO or chaos source, the first in bit 0: LFO3 alone gives 4, LFO4 alone 8,
        // the second chaos source 2.
        uint8_t lfos, chaos;
        bool env3;
    };
    // The chain row needs the use traced backwards: LFO4 moves CUTOFF, LFO3 moves LFO4's depth,
    // LFO2 moves LFO3 and LFO1 moves LFO2, which gives 1 + 2 + 4 + 8 = 15. Its slots stand from
    // head to tail, so a single pass from the first slot would meet LFO1 before LFO2 is known to
    // matter. The last row has one slot without an amount and one with destination 0, and neither
    // counts.
    const std::vector<Row> rows = {
        {"an LFO on a knob", {{SRC_LFO3, DEST_CUTOFF, 100}}, 4, 0, false},
        {"an LFO as aux", {{SRC_MACRO1, DEST_CUTOFF, 100, false, SRC_LFO4}}, 8, 0, false},
        {"an LFO only on an unused LFO's rate", {{SRC_LFO1, DEST_LFO2_RATE, 100}}, 0, 0, false},
        {"a chain of LFOs ending on a knob",
         {{SRC_LFO1, DEST_LFO2_RATE, 100}, {SRC_LFO2, DEST_LFO3_SKEW, 100}, {SRC_LFO3, DEST_LFO1_DEPTH + 3, 100},
          {SRC_LFO4, DEST_CUTOFF, 100}},
         15, 0, false},
        {"chaos and ENV3", {{SRC_CHAOS2_Y, DEST_RES, 100}, {SRC_MACRO1, DEST_FAT, 100, false, SRC_ENV3}}, 0, 2, true},
        {"an inactive slot uses nothing", {{SRC_LFO1, DEST_CUTOFF, 0}, {SRC_CHAOS1_X, 0, 100}}, 0, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::vector<uint8_t> image = matrix_test::patch_with(r.slots);
        MatrixSetup m;
        matrix_setup(m, image.data());
        EXPECT_EQ(m.lfos_in_use, r.lfos);
        EXPECT_EQ(m.chaos_in_use, r.chaos);
        EXPECT_EQ(m.env3_in_use, r.env3);
    }
}

TEST(MatrixSetupRules, MpeSlotsOnPositionsAndAmpArePerVoice) {
    const std::vector<uint8_t> image = matrix_test::patch_with(
        {{SRC_MPE_Z, DEST_AMP, kFull, true}, {SRC_MPE_Y, DEST_A_POS, kFull}, {SRC_MPE_Y, DEST_CUTOFF, kFull}});
    MatrixSetup m;
    matrix_setup(m, image.data());
    // Bit s stands for slot s. Slots 0 and 1 go to the per-voice mask, and slot 2, on CUTOFF, to
    // the global one; no slot is in both, or its amount would be applied twice.
    EXPECT_EQ(m.mpe, 0b011);
    EXPECT_EQ(m.active, 0b100) << "an MPE source on another destination stays global";
    EXPECT_FALSE(dest_targeted(m, DEST_AMP)) << "the per-voice AMP is no global AMP";
    EXPECT_EQ(m.offset[DEST_AMP], 0) << "per-voice slots leave the global sums alone";
}

}  // namespace
