// Control changes from MIDI: mapped controllers, and NRPN selection with data entry and
// increment/decrement (an RPN selection selects no parameter).
#include "cc_input.h"

#include "midi_map.h"
#include "nrpn_table.h"
#include "synth/param_value.h"

namespace {

enum Controller : int32_t {
    kDataEntryMsb = 6,
    kDataEntryLsb = 38,
    kIncrement = 96,
    kDecrement = 97,
    kNrpnLsb = 98,
    kNrpnMsb = 99,
    kRpnLsb = 100,
    kRpnMsb = 101,
};

constexpr int32_t kUnselected = 127;

// The NRPN and RPN number bytes share msb and lsb, and rpn tells which kind arrived last.
struct Selection {
    int32_t msb, lsb;  // both 127: none
    bool rpn;
    int32_t data_msb;
};

Selection g_selection;
int32_t g_last = -1;

// Joins the two 7-bit halves into one number: MSB 1 and LSB 5 give 1 * 128 + 5 = 133. An RPN, the
// 127/127 null selection or a number past the table gives -1, which set_knob and adjust turn into
// false.
int32_t selected_param() {
    const Selection& s = g_selection;
    if (s.rpn || (s.msb == kUnselected && s.lsb == kUnselected)) return -1;
    const int32_t nrpn = s.msb * 128 + s.lsb;
    return nrpn < NRPN_COUNT ? nrpn_param(nrpn) : -1;
}

void select(int32_t cc, int32_t value, bool rpn) {
    if (cc == kNrpnMsb || cc == kRpnMsb) g_selection.msb = value;
    else g_selection.lsb = value;
    g_selection.rpn = rpn;
    // A data entry LSB sent after a new selection must not combine with the MSB meant for the
    // previous parameter.
    g_selection.data_msb = 0;
}

// g_last moves only once the value has been accepted, so a refused change leaves the last moved
// parameter as it was.
bool set_knob(int32_t p, int32_t knob) {
    if (p < 0 || !param_set_value(p, knob)) return false;
    g_last = p;
    return true;
}

bool adjust(int32_t p, int32_t detents) {
    if (p < 0) return false;
    param_adjust(p, detents);
    g_last = p;
    return true;
}

}  // namespace

void cc_input_reset() {
    cc_input_reset_selection();
    g_last = -1;
}

void cc_input_reset_selection() { g_selection = Selection{kUnselected, kUnselected, false, 0}; }

bool cc_input(int32_t cc, int32_t value) {
    value &= 127;
    switch (cc) {
        case kNrpnMsb:
        case kNrpnLsb: select(cc, value, false); return false;
        case kRpnMsb:
        case kRpnLsb: select(cc, value, true); return false;
        case kDataEntryMsb:
            // Kept even when nothing is selected; a following LSB rebuilds the full 14-bit value
            // from it.
            g_selection.data_msb = value;
            // About value x 512, rounded: 127 gives 65027, short of the top that data entry LSBs reach.
            return set_knob(selected_param(), (value * 8388480 + 8191) / 16383);
        case kDataEntryLsb:
            // 14 bits scaled to 0..65535 with rounding: MSB 127 and LSB 127 make 16383, which
            // gives 65535. The product stays within int32_t.
            return set_knob(selected_param(), ((g_selection.data_msb * 128 + value) * 65535 + 8191) / 16383);
        case kIncrement: return adjust(selected_param(), 1);
        case kDecrement: return adjust(selected_param(), -1);
        default: break;
    }
    if (!midimap_learnable(cc)) return false;
    // Rounded 7-bit scaling: 64 gives 33026 and 127 gives 65535. An unmapped controller yields
    // parameter -1, so set_knob returns false.
    return set_knob(midimap_param(cc), (value * 65535 + 63) / 127);
}

int32_t cc_input_last() { return g_last; }
