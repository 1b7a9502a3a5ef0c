// Entry points of the MIDI map, the NRPN numbers and control changes.
#include "vorna_engine.h"

#include "midimap/cc_input.h"
#include "midimap/midi_map.h"
#include "midimap/nrpn_table.h"
#include "synth/exchange.h"

int32_t sw_param_cc(int32_t p) { return midimap_cc_of(p); }
int32_t sw_param_nrpn(int32_t p) { return param_nrpn(p); }

int32_t sw_midimap_param(int32_t cc) { return midimap_param(cc); }
int32_t sw_midimap_learnable(int32_t cc) { return midimap_learnable(cc); }
int32_t sw_midimap_assign(int32_t cc, int32_t p) { return midimap_assign(cc, p); }
void sw_midimap_reset(void) { midimap_reset(); }
uint32_t sw_midimap_gen(void) { return midimap_generation(); }
// Writes to the caller's own memory, with size as its limit, not to the exchange buffer.
int32_t sw_midimap_encode(uint8_t* out, int32_t size) { return midimap_encode(out, size); }
// Turns the decoder's true or false into 0 for success and -1 for failure.
int32_t sw_midimap_decode(const uint8_t* bytes, int32_t n) { return midimap_decode(bytes, exchange_count(n)) ? 0 : -1; }

int32_t sp_cc(int32_t cc, int32_t value) { return cc_input(cc, value); }
int32_t sp_cc_last(void) { return cc_input_last(); }
// Resets only the selection kept by the control change input; the map has its own
// sw_midimap_reset.
void sp_reset_controllers(void) { cc_input_reset_selection(); }
