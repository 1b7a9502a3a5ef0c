// A lane's value at a position: the curve of a parameter lane, the note height of a note lane.
#include "lane_value.h"

#include "point_pool.h"

namespace {

constexpr int32_t kSubTicks = 256;  // positions count 1/256 tick
constexpr int32_t kLowestHeight = 12000;
// 12000 + 53535 = 65535, so the highest note reaches the top of the value range while the lowest
// stays clear of the 0 drawn between notes.
constexpr int32_t kHeightRange = 53535;
constexpr int32_t kSingleHeight = 40000;

void find_note_range(Lane& l) {
    // The range is found again only after the shared version has moved on, so repeated drawing of
    // unchanged lanes skips the scan.
    if (l.notes_known && l.notes_version == seq().version) return;
    const SeqPoint* p = lane_points(l);
    // The limits start crossed, so the first note sets both.
    l.low_note = 127;
    l.high_note = 0;
    for (int32_t i = 0; i < l.count; ++i) {
        int32_t m = note_number(p[i].value);
        l.low_note = m < l.low_note ? m : l.low_note;
        l.high_note = m > l.high_note ? m : l.high_note;
    }
    l.notes_known = true;
    l.notes_version = seq().version;
}

}  // namespace

int32_t parameter_value(const Lane& l, int64_t position) {
    const SeqPoint* p = lane_points(l);
    int32_t n = l.count;
    if (n == 0) return 0;
    if (n == 1) return p[0].value;
    int32_t length = lane_ticks(l);
    int64_t q = floor_mod(position, int64_t(kSubTicks) * length);
    // Adding 1 counts a point lying on the current tick as already reached, so its value holds
    // from that tick on.
    int32_t k = points_below(l, int32_t(q / kSubTicks) + 1);
    int64_t previous_tick, next_tick;
    int32_t previous_value, next_value;
    if (k == 0) {
        // Before the first point the ramp comes from the last point, one loop earlier. With a loop
        // of 384 and points at 96 and 288, tick 48 lies between -96 and 96, three quarters of the
        // way along.
        previous_tick = p[n - 1].tick - length, previous_value = p[n - 1].value;
        next_tick = p[0].tick, next_value = p[0].value;
    } else if (k == n) {
        previous_tick = p[n - 1].tick, previous_value = p[n - 1].value;
        next_tick = p[0].tick + length, next_value = p[0].value;
    } else {
        previous_tick = p[k - 1].tick, previous_value = p[k - 1].value;
        next_tick = p[k].tick, next_value = p[k].value;
    }
    if (l.stepped || previous_tick >= next_tick) return previous_value;
    // The product needs 64 bits: a position can pass 12 million and a value difference can reach
    // 65535.
    int64_t rise = (q - kSubTicks * previous_tick) * (next_value - previous_value);
    return previous_value + int32_t(rise / (kSubTicks * (next_tick - previous_tick)));
}

int32_t note_height(Lane& l, int64_t position) {
    int32_t n = l.count;
    if (n == 0) return 0;
    int32_t length = lane_ticks(l);
    int32_t t = int32_t(floor_mod(position, int64_t(kSubTicks) * length) / kSubTicks);
    int32_t k = points_below(l, t + 1);
    // No note has started yet in this pass, so the last one of the previous pass may still sound
    // across the loop's end.
    if (k == 0) k = n;
    const SeqPoint& note = lane_points(l)[k - 1];
    // The time since the note's start is taken modulo the loop. A note at 380 in a loop of 384 is
    // 8 ticks old at tick 4, so with 3 units (9 ticks) it still sounds.
    if ((length - note.tick + t) % length >= NOTE_UNIT_TICKS * note_units(note.value)) return 0;
    find_note_range(l);
    if (l.low_note >= l.high_note) return kSingleHeight;
    int32_t m = note_number(note.value);
    m = m < l.low_note ? l.low_note : m > l.high_note ? l.high_note : m;
    // With notes from 60 to 72, note 66 is drawn at 12000 + 6 * 53535 / 12 = 38767.
    return kLowestHeight + (m - l.low_note) * kHeightRange / (l.high_note - l.low_note);
}
