// Control changes: mapped controllers, NRPN selection with data entry and increments, RPN.
#include "engine_fixture.h"

namespace {

using ControlChange = Engine;

// Splits the number into two 7-bit halves, high half first: 369 is sent as 2 and 113.
void select_nrpn(int number) {
    sp_cc(99, number >> 7);
    sp_cc(98, number & 127);
}

TEST_F(ControlChange, MappedControllerSetsItsParameterOverTheWholeKnob) {
    EXPECT_EQ(sp_cc_last(), -1);
    EXPECT_EQ(sp_cc(74, 127), 1);
    EXPECT_EQ(sw_value(CUTOFF), 65535);
    EXPECT_EQ(sp_cc_last(), CUTOFF);
    EXPECT_EQ(sp_cc(74, 0), 1);
    EXPECT_EQ(sw_value(CUTOFF), 0);
    // 192 modulo 128 is 64, which the next check expects as 33026, rounded to the nearest knob
    // value.
    EXPECT_EQ(sp_cc(74, 64 + 128), 1) << "values are taken modulo 128";
    EXPECT_EQ(sw_value(CUTOFF), (64 * 65535 + 63) / 127);
    EXPECT_EQ(sp_cc(1, 64), 0) << "the mod wheel is a controller, not a CC";
    EXPECT_EQ(sp_cc(2, 64), 0) << "learnable but unmapped";
    EXPECT_EQ(sp_cc(64, 127), 0);
    // Controllers that return 0 must leave the last parameter as it was.
    EXPECT_EQ(sp_cc_last(), CUTOFF);
}

TEST_F(ControlChange, NrpnDataEntrySetsTheSelectedParameter) {
    // The MSB alone scales 0..127 by 8388480 / 16383 (about 512, rounded): 127 gives 65027.
    const struct {
        // The two halves form 128 x MSB + LSB, scaled by 65535 / 16383 and rounded: 64/0 is 8192
        // and gives 32770, 0/1 gives 4. Without an LSB the result is the same as with LSB 0.
        int msb_value, lsb_value;  // -1: no data entry LSB sent
        int knob;
    } cases[] = {{64, -1, 32770}, {127, -1, 65027}, {0, -1, 0}, {127, 127, 65535}, {64, 0, 32770}, {0, 1, 4}};
    for (auto c : cases) {
        select_nrpn(sw_param_nrpn(ARP_GATE));
        EXPECT_EQ(sp_cc(6, c.msb_value), 1);
        if (c.lsb_value >= 0) EXPECT_EQ(sp_cc(38, c.lsb_value), 1);
        EXPECT_EQ(sw_value(ARP_GATE), c.knob) << "data " << c.msb_value << "/" << c.lsb_value;
        EXPECT_EQ(sp_cc_last(), ARP_GATE);
    }
    select_nrpn(32);
    EXPECT_EQ(sp_cc(6, 64), 1);
    // The LSB of 1 from the last case must not linger: 8193 would give 32774.
    EXPECT_EQ(sw_value(CUTOFF), 32770);
    EXPECT_EQ(sp_cc_last(), CUTOFF);
    select_nrpn(90);
    EXPECT_EQ(sp_cc(6, 127), 1);
    EXPECT_EQ(sp_cc_last(), MONO) << "NRPN 90 selects MONO, not TEMPO";
    // 369 is the highest number that selects a parameter; the next test shows 370 refused.
    select_nrpn(369);
    EXPECT_EQ(sp_cc(6, 127), 1);
    EXPECT_EQ(sp_cc_last(), CHORD);
}

TEST_F(ControlChange, NothingIsSelectedUnderRpnNoneOrNumbersBeyondTheTable) {
    const int cutoff = sw_value(CUTOFF);
    select_nrpn(32);
    // A valid NRPN is selected first, so the refusals below can only come from the RPN message.
    // Its MSB alone is enough to drop the selection.
    sp_cc(101, 0);
    EXPECT_EQ(sp_cc(6, 64), 0) << "an RPN selects no parameter";
    EXPECT_EQ(sp_cc(38, 5), 0);
    EXPECT_EQ(sp_cc(96, 0), 0);
    select_nrpn(370);
    EXPECT_EQ(sp_cc(6, 64), 0);
    select_nrpn(127 * 128 + 127);
    EXPECT_EQ(sp_cc(6, 64), 0);
    // Selecting again makes the reset the only possible reason for the next refusal.
    select_nrpn(32);
    sp_reset_controllers();
    EXPECT_EQ(sp_cc(6, 64), 0) << "the selection is forgotten";
    EXPECT_EQ(sw_value(CUTOFF), cutoff);
    EXPECT_EQ(sp_cc_last(), -1);
}

TEST_F(ControlChange, IncrementAndDecrementMoveTheSelectedParameterByOneDetent) {
    select_nrpn(sw_param_nrpn(ARP_RATE));
    const int rate = sw_value(ARP_RATE);
    EXPECT_EQ(sp_cc(96, 0), 1);
    EXPECT_EQ(sp_cc_last(), ARP_RATE);
    // Undoing the step with sw_adjust compares the two without the test having to know the size of
    // a detent.
    sw_adjust(ARP_RATE, -1);
    EXPECT_EQ(sw_value(ARP_RATE), rate) << "one increment is one detent";
    EXPECT_EQ(sp_cc(97, 0), 1);
    EXPECT_EQ(sp_cc(97, 0), 1);
    sw_adjust(ARP_RATE, 2);
    EXPECT_EQ(sw_value(ARP_RATE), rate);
    // Here the LSB goes first, the reverse of select_nrpn; once both halves are 127 nothing is
    // selected.
    sp_cc(98, 127);
    sp_cc(99, 127);
    EXPECT_EQ(sp_cc(96, 0), 0);
}

TEST_F(ControlChange, AControlChangeMarksOnlyARealChange) {
    clear_marks();
    EXPECT_EQ(sp_cc(74, 127), 1);
    EXPECT_TRUE(sw_changed(CUTOFF));
    clear_marks();
    // Cutoff already stands at 65535, so the same message again writes an equal value and must
    // leave the mark clear.
    sp_cc(74, 127);
    EXPECT_FALSE(sw_changed(CUTOFF));
}

}  // namespace
