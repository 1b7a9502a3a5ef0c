// Entry points of the families the engine does not build yet. Each answers what an engine without
// that family has: no lanes; none has side effects.
#include "vorna_engine.h"

#include "synth/exchange.h"

namespace {

// The decoder of a family not built yet: every byte string, empty or not, is foreign to it. Its
// entry points clamp the count as the built ones do, so the bytes it is handed stay in bounds.
int32_t unbuilt_decode(const uint8_t*, int32_t) { return -1; }

}  // namespace

int32_t sw_seq_add(int32_t, int32_t, int32_t) { return -1; }
int32_t sw_seq_bars(int32_t) { return 0; }
void sw_seq_clear(int32_t) {}
int32_t sw_seq_count(int32_t) { return 0; }
int32_t sw_seq_decode(int32_t n) { return unbuilt_decode(exchange_buffer(), exchange_count(n)); }
void sw_seq_delete(int32_t, int32_t) {}
int32_t sw_seq_encode(void) { return 0; }
int32_t sw_seq_free(void) { return 0; }
void sw_seq_key(int32_t, int32_t) {}
int32_t sw_seq_move(int32_t, int32_t, int32_t) { return 0; }
int32_t sw_seq_param(int32_t) { return -1; }
void sw_seq_play(int32_t) {}
void sw_seq_point_set(int32_t, int32_t, int32_t) {}
const uint16_t* sw_seq_points(int32_t) { return nullptr; }
int32_t sw_seq_poll(int32_t) { return 0; }
void sw_seq_prefer(int32_t) {}
void sw_seq_record(int32_t) {}
void sw_seq_set(int32_t, int32_t) {}
int32_t sw_seq_set_bars(int32_t, int32_t) { return 0; }
int32_t sw_seq_state(void) { return 0; }
int32_t sw_seq_thin(int32_t) { return 0; }
int32_t sw_seq_ticks(void) { return 0; }
int32_t sw_seq_touch(int32_t, int32_t) { return 0; }
int32_t sw_seq_value(int32_t, int32_t) { return 0; }
uint32_t sw_seq_version(void) { return 0; }
