// What a lane is (empty, a parameter lane or a note lane) and the note it sounds from playback.
#include "lane_roles.h"

#include "engine_link.h"

void lane_make_empty(Lane& l) {
    l.param = SEQ_EMPTY;
    l.note_lane = false;
    l.stepped = false;
    l.key.held_key = SEQ_NONE;
    l.touch.touching = false;
    advance_version();
}

void lane_make_notes(Lane& l) {
    l.param = SEQ_NOTES;
    l.note_lane = true;
    l.stepped = false;
    l.key.held_key = SEQ_NONE;
    lane_release_note(l);
    advance_version();
}

void lane_release_note(Lane& l) {
    if (l.playing_note == SEQ_NONE) return;
    seq_note_off(l.playing_note);
    l.playing_note = SEQ_NONE;
}
