// sw_mod: how far the matrix can move a knob, and where the sound has it now.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/matrix_setup.h"
#include "engine_fixture.h"
#include "matrix_test_support.h"

namespace {

using matrix_test::put_knob;
using matrix_test::Slot;

using MatrixReach = Engine;

TEST_F(MatrixReach, AnswersLowHighAndLiveForTheSlotsOnAKnob) {
    struct Row {
        std::string name;
        std::vector<Slot> slots;
        int32_t param, knob, macro1;  // the knob under test, its value, MACRO1 (the slots' source)
        int32_t lo, hi, live;  // live -1: anywhere from lo to hi (a running LFO)
    };
    // MACRO1 at 65535 is expected to act as 0xffffff, one step below 1.0, so the shift rounds 2 x
    // 16383 = 32766 down to 32765. The live value of the first row is therefore 42765, one below
    // its reported high of 42766.
    const int32_t half = int32_t((16383LL * 0xffffff) >> 23);  // +50 % from MACRO1 at the top
    const std::vector<Row> rows = {
        {"unipolar up", {{SRC_MACRO1, DEST_A_POS, 16383}}, A_POS, 10000, 65535, 10000, 10000 + 2 * 16383, 10000 + half},
        {"unipolar down", {{SRC_MACRO1, DEST_A_POS, -16383}}, A_POS, 40000, 0, 40000 - 2 * 16383, 40000, 40000},
        {"bipolar both ways", {{SRC_MACRO1, DEST_RES, 8000, true}}, RES, 30000, 0, 22000, 38000, 22000},
        {"two slots add and clamp", {{SRC_MACRO1, DEST_A_POS, 32767}, {SRC_MACRO1, DEST_A_POS, 32767, true}}, A_POS,
         20000, 65535, 20000 - 32767, 65535, 65535},
        {"an LFO's depth scales its reach", {{SRC_LFO2, DEST_FAT, 20000}}, FAT, 1000, 0, 1000, 1000 + 2 * 10000, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        start_on_default_sound();
        // Every row gets this depth, but it matters only to the LFO2 row, where it halves the
        // amount 20000 to 10000 and so gives a reach of 2 x 10000.
        put_knob(edit().image, L2_DEPTH, 32768);
        put_knob(edit().image, r.param, r.knob);
        put_knob(edit().image, MACRO1, r.macro1);
        // Only slots 0 to r.slots.size() - 1 are written and later ones stay as they were, so a
        // row relies on the reset above to be rid of the previous row's slots.
        matrix_test::edit_slots(r.slots);
        sw_publish();
        sw_render(32);
        ASSERT_EQ(sw_mod(r.param), 1);
        const int32_t* v = sw_mod_values();
        // Rows give their ends unclamped: two slots on 20000 reach down to 20000 - 32767 = -12767,
        // which must be reported as 0.
        EXPECT_EQ(v[0], std::max(r.lo, 0));
        EXPECT_EQ(v[1], std::min(r.hi, 65535));
        if (r.live >= 0) {
            EXPECT_EQ(v[2], r.live);
        } else {
            EXPECT_GE(v[2], v[0]);
            EXPECT_LE(v[2], v[1]);
        }
    }
}

TEST_F(MatrixReach, AnUntargetedKnobAnswersZeroAndLeavesTheValues) {
    matrix_test::edit_slots({{SRC_MACRO1, DEST_A_POS, 16383}, {SRC_NONE, DEST_CUTOFF, 16383}, {SRC_MACRO1, DEST_RES, 0}});
    sw_publish();
    sw_render(32);
    ASSERT_EQ(sw_mod(A_POS), 1);
    // The values are copied because later calls could overwrite the buffer behind the pointer, and
    // comparing it with itself would prove nothing.
    const std::vector<int32_t> before(sw_mod_values(), sw_mod_values() + 3);
    for (int32_t p : {int32_t(CUTOFF), int32_t(RES), int32_t(B_POS), int32_t(A_TABLE), 9999}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(sw_mod(p), 0) << "no source, no amount, no slot or no destination";
        EXPECT_EQ(std::vector<int32_t>(sw_mod_values(), sw_mod_values() + 3), before);
    }
}

}  // namespace
