// The note queue between the control side (note entry points) and the render side.
#pragma once

#include <stdint.h>

constexpr int32_t NOTE_QUEUE_SIZE = 32;
constexpr uint8_t NOTE_ALL_OFF = 0xff;       // all notes off
constexpr uint8_t NOTE_ALL_OFF_FAST = 0xfe;  // all notes off with a fast stop

struct NoteEvent {
    uint8_t note;      // 0..127, or one of the all-off codes
    uint8_t on;        // 1 note-on, 0 note-off
    uint8_t velocity;  // 1..127 for a note-on, 100 in note-offs
    uint8_t channel;   // MIDI channel 0..15 of a note-on
};

// Single producer, single consumer: counters run freely, an entry is written before the write
// counter moves, and a full queue drops the new entry.
struct NoteQueue {
    NoteEvent entries[NOTE_QUEUE_SIZE];
    uint32_t written;
    uint32_t read;
};

// Empties the queue. It moves the reader's counter too: only for callers that own both sides, as
// the library's one thread does.
void note_queue_clear(NoteQueue& q);
bool note_queue_push(NoteQueue& q, uint8_t note, bool on, int32_t velocity, int32_t channel);
bool note_queue_pop(NoteQueue& q, NoteEvent* out);
