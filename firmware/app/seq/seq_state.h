// The sequencer's whole state: eight looping lanes over one shared pool of points.
#pragma once

#include <stdint.h>

constexpr int32_t SEQ_LANES = 8;
constexpr int32_t SEQ_POOL_POINTS = 1536;
constexpr int32_t SEQ_NOTES = 0x7fff;  // the parameter of a note lane
constexpr int32_t SEQ_EMPTY = -1;      // the parameter of an empty lane
constexpr int32_t TICKS_PER_BAR = 384;
constexpr int32_t SEQ_MAX_BARS = 128;
constexpr int32_t SEQ_PENDING_POINTS = 8;
constexpr int32_t SEQ_NONE = -1;  // no note, no key, no value applied
constexpr int32_t SEQ_VALUE_MAX = 65535;  // a point's value: a knob value or a packed note

// A point of a lane: its tick inside the loop and its value (a knob value, or a packed note:
// bits 0..6 the note number, bits 7..15 its length in units of 3 ticks).
struct SeqPoint {
    uint16_t tick;
    uint16_t value;
};
static_assert(sizeof(SeqPoint) == 4, "points are handed out as pairs of unsigned 16-bit words");

// A sample or point on the absolute transport time line (ticks may lie before 0 while the
// old curve of a lane is followed back across the loop's start).
struct TimedValue {
    int64_t tick;
    int32_t value;
};

// A knob held while recording: the slope-window reducer, its pending points and the old curve
// around the current tick, which the two anchors keep outside the touched span.
struct TouchRecord {
    bool touching;
    bool was_empty;       // the lane had no points when the touch began
    bool started;         // the reducer has taken its first sample
    bool next_old_valid;
    int64_t start;        // tick at which the touch began
    int64_t commit;       // ticks before it are final; pending offsets count from it
    int32_t before_value; // the lane's value one tick before the start
    int32_t old_value;    // the old curve one tick after the current tick
    TimedValue previous_old, next_old;
    TimedValue last_pending, last_sample, filter_sample;
    int32_t slope_low, slope_high;  // value x 256 per tick
    SeqPoint pending[SEQ_PENDING_POINTS];  // tick offsets from the commit position
    int32_t pending_count;
};

// A key held while recording into a note lane.
struct KeyRecord {
    int32_t held_key;    // SEQ_NONE when no key is held
    int64_t press_tick;
    int64_t grid_tick;   // the press tick on the sixteenth grid
};

struct Lane {
    int32_t param;          // SEQ_EMPTY, a parameter id or SEQ_NOTES
    int32_t bars;           // 1..128, a power of two
    int32_t count;          // points of the lane in the pool
    bool note_lane;
    bool stepped;           // a parameter lane of steps, not ramps
    int32_t last_applied;   // the value last written to the parameter, SEQ_NONE for none
    uint32_t touch_time;    // ms of the last knob touch of the lane's parameter
    int32_t playing_note;   // SEQ_NONE when none sounds
    int64_t note_end;       // absolute tick at which the playing note ends
    int64_t scan;           // absolute tick from which note starts are still to be played
    int32_t low_note, high_note;
    uint32_t notes_version; // the lanes version the two notes above were found for
    bool notes_known;
    TouchRecord touch;
    KeyRecord key;
};

struct Sequencer {
    SeqPoint pool[SEQ_POOL_POINTS];  // lane 0's points, then lane 1's, and so on
    Lane lanes[SEQ_LANES];
    bool playing;
    bool recording;
    int32_t preferred;   // the lane recording fills first
    uint32_t version;    // advances on every change of points, parameters or lengths
    bool polled;         // a poll has happened since the start
    uint32_t last_poll;  // ms of the last poll
};

Sequencer& seq();
void seq_reset();

inline Lane& lane(int32_t i) { return seq().lanes[i]; }
inline bool lane_valid(int32_t i) { return uint32_t(i) < uint32_t(SEQ_LANES); }
inline bool lane_empty(const Lane& l) { return l.param == SEQ_EMPTY; }
inline bool lane_is_parameter(const Lane& l) { return !lane_empty(l) && !l.note_lane; }
inline int32_t lane_ticks(const Lane& l) { return l.bars * TICKS_PER_BAR; }
inline int32_t lane_index(const Lane& l) { return int32_t(&l - seq().lanes); }
inline void advance_version() { ++seq().version; }

// v modulo n (n > 0), never negative.
inline int64_t floor_mod(int64_t v, int64_t n) {
    int64_t r = v % n;
    return r < 0 ? r + n : r;
}
// A tick of the absolute time line inside a loop of n ticks (0..n-1, also before 0).
inline int32_t loop_tick(int64_t tick, int32_t n) { return int32_t(floor_mod(tick, n)); }

// A packed note's number and its length in ticks (a stored length of 0 counts as one unit).
inline int32_t note_number(uint16_t value) { return value & 0x7f; }
inline int32_t note_units(uint16_t value) { return (value >> 7) == 0 ? 1 : value >> 7; }
constexpr int32_t NOTE_UNIT_TICKS = 3;
