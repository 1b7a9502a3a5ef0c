// Entry points of the sequencer lanes: reading and editing lanes, playing, recording, thinning
// and the lanes bytes. Lane numbers outside 0..7 and point indices outside a lane are ignored.
#include "vorna_engine.h"

#include "seq/engine_link.h"
#include "seq/key_record.h"
#include "seq/lane_edit.h"
#include "seq/lane_value.h"
#include "seq/lanes_bytes.h"
#include "seq/playback.h"
#include "seq/point_pool.h"
#include "seq/seq_state.h"
#include "seq/thin.h"
#include "seq/touch_record.h"
#include "synth/exchange.h"

namespace {

// Checks lane and point numbers, then passes each request on to the code that edits, plays,
// records or thins lanes. The lane is tested before its count is read, because lane(l) needs a
// valid number. State is shared through seq(), and the lanes' bytes travel in the exchange buffer:
// sw_seq_encode writes them there, and sw_seq_decode reads what the caller has put there.
bool point_valid(int32_t l, int32_t index) { return lane_valid(l) && uint32_t(index) < uint32_t(lane(l).count); }

}  // namespace

int32_t sw_seq_param(int32_t l) { return lane_valid(l) ? lane(l).param : SEQ_EMPTY; }
int32_t sw_seq_bars(int32_t l) { return lane_valid(l) ? lane(l).bars : 1; }
int32_t sw_seq_count(int32_t l) { return lane_valid(l) ? lane(l).count : 0; }

const uint16_t* sw_seq_points(int32_t l) {
    // The caller gets the address of the first point's tick and reads on from there as 16-bit
    // values; sw_seq_count tells how many points are valid.
    return lane_valid(l) ? &lane_points(lane(l))->tick : nullptr;
}

int32_t sw_seq_free(void) { return pool_free(); }
uint32_t sw_seq_version(void) { return seq().version; }

int32_t sw_seq_value(int32_t l, int32_t position) {
    if (!lane_valid(l)) return 0;
    Lane& x = lane(l);
    // A note lane answers with a note height, any other lane with a parameter value, so the caller
    // must know the lane's kind to read the result.
    return x.note_lane ? note_height(x, position) : parameter_value(x, position);
}

void sw_seq_set(int32_t l, int32_t p) {
    if (lane_valid(l)) lane_set(lane(l), p);
}

void sw_seq_clear(int32_t l) {
    if (lane_valid(l)) lane_clear(lane(l));
}

// A bad lane and a refused length both answer 0.
int32_t sw_seq_set_bars(int32_t l, int32_t bars) { return lane_valid(l) && lane_set_bars(lane(l), bars) ? 1 : 0; }
int32_t sw_seq_add(int32_t l, int32_t tick, int32_t value) { return lane_valid(l) ? lane_add(lane(l), tick, value) : -1; }

void sw_seq_point_set(int32_t l, int32_t index, int32_t value) {
    if (point_valid(l, index)) lane_point_set(lane(l), index, value);
}

int32_t sw_seq_move(int32_t l, int32_t index, int32_t delta) {
    return point_valid(l, index) ? lane_move(lane(l), index, delta) : 0;
}

void sw_seq_delete(int32_t l, int32_t index) {
    if (point_valid(l, index)) lane_delete(lane(l), index);
}

void sw_seq_play(int32_t on) { seq_play(on != 0); }
void sw_seq_record(int32_t on) { seq_record(on != 0); }
// Two independent bits: 1 is playing, 2 is recording, and 3 means both at once.
int32_t sw_seq_state(void) { return (seq().playing ? 1 : 0) | (seq().recording ? 2 : 0); }
// Only the low 32 bits are kept, so a caller should compare ticks by their wrapped difference.
int32_t sw_seq_ticks(void) { return int32_t(uint32_t(seq_current_tick())); }
int32_t sw_seq_poll(int32_t now_ms) { return seq_poll(uint32_t(now_ms)) ? 1 : 0; }

int32_t sw_seq_encode(void) { return lanes_encode(exchange_buffer(), EXCHANGE_BYTES); }

// A count beyond the exchange buffer is no string of it: it reads as none, and fails.
int32_t sw_seq_decode(int32_t n) { return lanes_decode(exchange_buffer(), n == exchange_count(n) ? n : 0); }

int32_t sw_seq_touch(int32_t p, int32_t now_ms) { return touch_param(p, uint32_t(now_ms)) ? 1 : 0; }
void sw_seq_key(int32_t note, int32_t on) { key_record(note, on != 0); }
// A lane number out of range selects lane 0, so preferred always gets a valid lane here.
void sw_seq_prefer(int32_t l) { seq().preferred = lane_valid(l) ? l : 0; }
int32_t sw_seq_thin(int32_t tolerance) { return thin_lanes(tolerance); }
