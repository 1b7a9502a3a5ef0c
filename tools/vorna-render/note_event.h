// Notes and the timed note-ons and note-offs they become: the common form of note lists, MIDI
// files and the demo phrase.
#pragma once

#include <cstdint>
#include <vector>

struct Note {
    int note;         // 0..127
    double start;     // seconds
    double length;    // seconds, above 0
    int velocity;     // 1..127
};

struct NoteEvent {
    double seconds;
    uint8_t note;      // 0..127
    uint8_t velocity;  // 1..127 plays the note, 0 releases it
};

// Sorts by time, keeping the given order of events at the same time.
void sort_events(std::vector<NoteEvent>& events);

// The note-ons and note-offs of the notes in time order; at equal times releases come first, so a
// note that starts where the same note ends plays again.
std::vector<NoteEvent> note_events(const std::vector<Note>& notes);

// The time of the last event, 0 when there is none.
double last_event_seconds(const std::vector<NoteEvent>& events);
