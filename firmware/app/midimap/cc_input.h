// Control changes from MIDI: mapped controllers, and NRPN selection with data entry and
// increment/decrement (an RPN selection selects no parameter).
#pragma once

#include <stdint.h>

// Forgets the NRPN or RPN selection and the data entry MSB; last moved back to none.
void cc_input_reset();
// Forgets the selection only (the last moved parameter stays).
void cc_input_reset_selection();
// A control change (value taken modulo 128): true when it moved a parameter.
bool cc_input(int32_t cc, int32_t value);
// The parameter the last effective control change moved, -1 for none.
int32_t cc_input_last();
