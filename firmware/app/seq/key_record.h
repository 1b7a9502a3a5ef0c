// Key recording into note lanes: one held key per lane, notes placed on the sixteenth grid, a
// chord spread over several lanes, and a key pressed while another is held on the same lane
// ending that note where the new one starts.
#pragma once

#include <stdint.h>

#include "seq_state.h"

// A key the user plays (note 0..127), before the note itself sounds.
void key_record(int32_t note, bool on);
// Writes the lane's held key as a note lasting from its grid tick up to now, and lets it go.
void key_finish_held(Lane& l);
