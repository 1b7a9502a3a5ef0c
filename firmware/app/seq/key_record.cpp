// Key recording into note lanes.
#include "key_record.h"

#include "bytes.h"
#include "engine_link.h"
#include "lane_roles.h"
#include "point_pool.h"

namespace {

constexpr int32_t kGridTicks = 24;  // a sixteenth
constexpr int32_t kMaxUnits = 511;

Lane* first_lane(bool (*fits)(const Lane&)) {
    for (Lane& l : seq().lanes)
        if (fits(l)) return &l;
    return nullptr;
}

bool is_note_lane(const Lane& l) { return l.note_lane; }
bool is_free_note_lane(const Lane& l) { return l.note_lane && l.key.held_key == SEQ_NONE; }
bool is_empty_lane(const Lane& l) { return lane_empty(l); }

// Writes the lane's held key at its grid tick with a length in ticks, cut to the loop.
void finish_note(Lane& l, int64_t length) {
    int32_t loop = lane_ticks(l);
    int32_t s = loop_tick(l.key.grid_tick, loop);
    int64_t longest = (loop - 1) / NOTE_UNIT_TICKS * NOTE_UNIT_TICKS;
    length = clamp_i64(length, 0, longest);
    int32_t units = clamp_i32(int32_t((length + 1) / NOTE_UNIT_TICKS), 1, kMaxUnits);
    erase_span(l, int64_t(s) + 1, int64_t(s) + NOTE_UNIT_TICKS * units - 1);
    put_point(l, s, l.key.held_key + 128 * units);
    l.key.held_key = SEQ_NONE;
    int64_t now = seq_current_tick();
    l.scan = (l.key.grid_tick > now ? l.key.grid_tick : now) + 1;
}

// The lane a key pressed at grid tick g goes to, or none.
Lane* lane_for_key(int64_t g) {
    Lane& preferred = lane(seq().preferred);
    Lane* candidate = lane_empty(preferred) || preferred.note_lane ? &preferred : first_lane(is_note_lane);
    if (!candidate) candidate = first_lane(is_empty_lane);
    if (!candidate || candidate->key.held_key == SEQ_NONE || candidate->key.grid_tick != g) return candidate;
    // A chord: each of its keys takes a lane of its own while there is one.
    Lane* other = first_lane(is_free_note_lane);
    if (!other) other = first_lane(is_empty_lane);
    return other ? other : candidate;
}

}  // namespace

void key_finish_held(Lane& l) {
    if (l.key.held_key != SEQ_NONE) finish_note(l, seq_current_tick() - l.key.press_tick);
}

void key_record(int32_t note, bool on) {
    if (uint32_t(note) > 127u) return;
    for (Lane& l : seq().lanes)
        if (l.key.held_key == note) {
            key_finish_held(l);
            break;
        }
    if (!on || !seq().playing || !seq().recording) return;
    int64_t t = seq_current_tick();
    int64_t g = (t + kGridTicks / 2) / kGridTicks * kGridTicks;
    Lane* l = lane_for_key(g);
    if (!l) return;
    if (lane_empty(*l)) lane_make_notes(*l);
    if (l->key.held_key != SEQ_NONE)
        finish_note(*l, l->key.grid_tick < g ? g - l->key.grid_tick + NOTE_UNIT_TICKS : 0);
    lane_release_note(*l);
    l->key = {note, t, g};
}
