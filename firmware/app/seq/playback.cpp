// Playing the lanes from the transport. Note lanes are monophonic: a note that starts while the
// same note still sounds is lengthened, not struck again, and a poll never scans more than one
// loop of a lane, however long it has been since the last.
#include "playback.h"

#include "engine_link.h"
#include "lane_finish.h"
#include "lane_roles.h"
#include "lane_value.h"
#include "point_pool.h"
#include "touch_record.h"

namespace {

struct NoteStart {
    int64_t tick;
    uint16_t value;
};

// The last note start of the lane in the ticks scan..t, if any.
bool last_note_start(const Lane& l, int64_t t, NoteStart& found) {
    const SeqPoint* p = lane_points(l);
    int32_t length = lane_ticks(l);
    bool any = false;
    int64_t s = l.scan;
    while (s <= t) {
        int32_t f = loop_tick(s, length);
        int32_t k = points_below(l, f);
        int64_t next = s + (k == l.count ? length : p[k].tick) - f;
        if (next > t) break;
        if (k == l.count) {
            s = next;
            continue;
        }
        found = {next, p[k].value};
        any = true;
        s = next + 1;
    }
    return any;
}

void play_notes(Lane& l, int64_t t) {
    if (l.playing_note != SEQ_NONE && l.note_end <= t) lane_release_note(l);
    if (l.key.held_key != SEQ_NONE || l.count == 0 || t < l.scan) {
        l.scan = l.scan > t + 1 ? l.scan : t + 1;
        return;
    }
    if (t - l.scan >= lane_ticks(l)) l.scan = t - lane_ticks(l) + 1;
    NoteStart start;
    bool struck = last_note_start(l, t, start);
    l.scan = t + 1;
    if (!struck) return;
    int32_t m = note_number(start.value);
    if (m != l.playing_note) {
        seq_note_on(m);
        lane_release_note(l);
        l.playing_note = m;
    }
    l.note_end = start.tick + NOTE_UNIT_TICKS * note_units(start.value);
}

bool play_parameter(Lane& l, uint64_t position, uint32_t now_ms) {
    if (l.count == 0 || now_ms - l.touch_time <= TOUCH_HOLD_MS) return false;
    int32_t v = parameter_value(l, int64_t(position));
    if (v == l.last_applied) return false;
    l.last_applied = v;
    seq_set_knob(l.param, v);
    return true;
}

}  // namespace

bool seq_poll(uint32_t now_ms) {
    Sequencer& s = seq();
    if (s.polled && now_ms == s.last_poll) return false;
    s.polled = true;
    s.last_poll = now_ms;
    seq_update_click(s.playing, s.recording);
    uint64_t position = seq_position();
    int64_t t = int64_t(position >> 8);
    bool moved = false;
    for (Lane& l : s.lanes) {
        if (lane_empty(l)) continue;
        if (l.touch.touching) touch_step(l, t, now_ms);
        else if (!s.playing) continue;
        else if (l.note_lane) play_notes(l, t);
        else moved |= play_parameter(l, position, now_ms);
    }
    if (moved) seq_publish();
    return moved;
}

void seq_play(bool on) {
    Sequencer& s = seq();
    finish_all_lanes();
    if (!on) s.recording = false;
    s.playing = on;
    seq_update_click(s.playing, s.recording);
    seq_run_transport(on);
    for (Lane& l : s.lanes) {
        l.last_applied = SEQ_NONE;
        lane_release_note(l);
        l.scan = 0;
    }
}

void seq_record(bool on) {
    Sequencer& s = seq();
    if (!on) finish_all_lanes();
    else if (!s.playing) seq_play(true);
    s.recording = on;
    seq_update_click(s.playing, s.recording);
}
