// Editing lanes: their parameter, length and points. Every edit of points makes the lane write
// its parameter afresh at the next poll.
#include "lane_edit.h"

#include "bytes.h"
#include "engine_link.h"
#include "lane_finish.h"
#include "lane_roles.h"
#include "point_pool.h"

namespace {

int32_t value_clamp(int32_t v) { return clamp_i32(v, 0, SEQ_VALUE_MAX); }

// Doubling from 1 gives 1 for zero or negative bars, 4 for 3, and stops at 128 for anything
// larger. The lanes bytes store only the exponent, so a length that is not a power of two could
// not be kept.
int32_t bars_power_of_two(int32_t bars) {
    int32_t b = 1;
    while (b < bars && b < SEQ_MAX_BARS) b *= 2;
    return b;
}

bool repeat_pattern(Lane& l, int32_t bars) {
    int32_t n = l.count, old_ticks = lane_ticks(l);
    // Both lengths are powers of two, so the division is exact: going from 2 bars to 8 gives 8 / 2
    // - 1 = 3 further copies.
    int32_t copies = bars / l.bars - 1;
    // The room opens behind the existing points, so the first n stay in place as the source of
    // each copy.
    if (!open_points(l, n, copies * n)) return false;
    SeqPoint* p = lane_points(l);
    for (int32_t j = 1; j <= copies; ++j)
        for (int32_t i = 0; i < n; ++i)
            p[j * n + i] = {uint16_t(p[i].tick + j * old_ticks), p[i].value};
    return true;
}

}  // namespace

bool lane_set(Lane& l, int32_t param) {
    bool notes = param == SEQ_NOTES;
    if (!notes && !seq_param_laneable(param)) return false;
    // Clearing comes after the check, so a refused parameter leaves the lane as it was.
    lane_clear(l);
    if (notes) {
        lane_make_notes(l);
        return true;
    }
    l.param = param;
    l.stepped = seq_param_stepped(param);
    return true;
}

void lane_clear(Lane& l) {
    keep_first_points(l, 0);
    lane_make_empty(l);
    lane_release_note(l);
    l.scan = seq_current_tick();
    l.last_applied = SEQ_NONE;
}

int32_t lane_add(Lane& l, int32_t tick, int32_t value) {
    // put_point checks neither tick nor value, so both are brought into range here before they are
    // cut to 16 bits.
    if (lane_empty(l) || l.touch.touching || tick < 0 || tick >= lane_ticks(l)) return -1;
    int32_t index = put_point(l, tick, value_clamp(value));
    if (index >= 0) l.last_applied = SEQ_NONE;
    return index;
}

void lane_point_set(Lane& l, int32_t index, int32_t value) {
    lane_points(l)[index].value = uint16_t(value_clamp(value));
    l.last_applied = SEQ_NONE;
    advance_version();
}

int32_t lane_move(Lane& l, int32_t index, int32_t delta) {
    SeqPoint* p = lane_points(l);
    // The limits keep ticks strictly increasing, which the bisecting lookups rely on, and the
    // point keeps its index. Between neighbours at 10 and 20 it can reach 11 to 19.
    int64_t lowest = index > 0 ? p[index - 1].tick + 1 : 0;
    int64_t highest = index + 1 < l.count ? p[index + 1].tick - 1 : lane_ticks(l) - 1;
    int64_t tick = int64_t(p[index].tick) + delta;
    tick = clamp_i64(tick, lowest, highest);
    p[index].tick = uint16_t(tick);
    l.last_applied = SEQ_NONE;
    advance_version();
    return int32_t(tick);
}

void lane_delete(Lane& l, int32_t index) {
    remove_point(l, index);
    l.last_applied = SEQ_NONE;
    // A lane being recorded into keeps its parameter: the end of the recording decides.
    if (l.count == 0 && l.key.held_key == SEQ_NONE && !l.touch.touching) lane_make_empty(l);
}

bool lane_set_bars(Lane& l, int32_t bars) {
    advance_version();
    int32_t b = bars_power_of_two(bars);
    // A held key or a touch must be written while the lane still has its old loop length. This may
    // add or remove points, so it comes before the pattern is cut or repeated.
    finish_lane(l);
    if (b == l.bars) return true;
    // l.bars still holds the old length here: going from 4 bars to 2 erases ticks 768 to 1535.
    if (b < l.bars) erase_ticks(l, b * TICKS_PER_BAR, lane_ticks(l) - 1);
    else if (!repeat_pattern(l, b)) return false;
    l.bars = b;
    l.last_applied = SEQ_NONE;
    return true;
}
