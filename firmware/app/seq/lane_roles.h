// What a lane is (empty, a parameter lane or a note lane) and the note it sounds from playback.
#pragma once

#include "seq_state.h"

// The lane holds nothing and plays nothing: no parameter, no key, no touch; its bars stay.
void lane_make_empty(Lane& l);
// An empty lane becomes a note lane without points.
void lane_make_notes(Lane& l);
// Releases the note the lane sounds from playback, if any.
void lane_release_note(Lane& l);
