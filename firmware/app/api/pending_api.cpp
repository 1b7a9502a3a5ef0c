// Entry points of the families the engine does not build yet. Each answers what an engine without
// that family has: nothing loaded, nothing sounding, nothing mapped; none has side effects.
#include "vorna_engine.h"

#include "synth/exchange.h"

namespace {

// The decoder of a family not built yet: every byte string, empty or not, is foreign to it. Its
// entry points clamp the count as the built ones do, so the bytes it is handed stay in bounds.
int32_t unbuilt_decode(const uint8_t*, int32_t) { return -1; }

}  // namespace

int32_t sw_param_cc(int32_t) { return -1; }
int32_t sw_param_nrpn(int32_t) { return 16383; }

int32_t sw_preset_count(void) { return 0; }
const char* sw_preset_name(int32_t) { return ""; }
int32_t sw_preset_category(int32_t) { return 0; }
void sw_preset_load(int32_t) {}

int32_t sw_midimap_param(int32_t) { return -1; }
int32_t sw_midimap_learnable(int32_t) { return 0; }
int32_t sw_midimap_assign(int32_t, int32_t) { return 0; }
void sw_midimap_reset(void) {}
uint32_t sw_midimap_gen(void) { return 0; }
int32_t sw_midimap_encode(uint8_t*, int32_t) { return 0; }
int32_t sw_midimap_decode(const uint8_t* bytes, int32_t n) { return unbuilt_decode(bytes, exchange_count(n)); }
int32_t sp_cc(int32_t, int32_t) { return 0; }
int32_t sp_cc_last(void) { return -1; }
void sp_reset_controllers(void) {}


