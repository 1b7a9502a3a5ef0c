// Reader of Standard MIDI Files (formats 0 and 1): the note-ons and note-offs of every track and
// channel, timed in seconds through the file's tempo map.
#pragma once

#include <cstdint>
#include <vector>

#include "note_event.h"
#include "result.h"

struct MidiNotes {
    std::vector<NoteEvent> events;  // in time order; a note-on of velocity 0 reads as a note-off
    double end_seconds = 0;         // the end of the longest track
};

// Notes still held where the file ends are released there. Controllers, programs, pitch bend,
// system exclusive and meta events other than tempo are skipped.
Result<MidiNotes> read_midi(const std::vector<uint8_t>& bytes);
