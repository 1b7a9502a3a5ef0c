// The note queue between the control side (note entry points) and the render side.
#include "note_queue.h"

void note_queue_clear(NoteQueue& q) {
    q.written = 0;
    q.read = 0;
}

bool note_queue_push(NoteQueue& q, uint8_t note, bool on, int32_t velocity, int32_t channel) {
    // The unsigned difference stays right when written wraps past zero: written 2 and read
    // 0xfffffffe give 4 waiting.
    if (q.written - q.read >= uint32_t(NOTE_QUEUE_SIZE)) return false;
    NoteEvent& e = q.entries[q.written & (NOTE_QUEUE_SIZE - 1)];
    e.note = note;
    e.on = on ? 1 : 0;
    // A note-on with velocity 0 is stored as 1 and stays a note-on.
    e.velocity = uint8_t(on ? (velocity < 1 ? 1 : velocity > 127 ? 127 : velocity) : 100);
    e.channel = uint8_t(channel & 15);
    ++q.written;
    return true;
}

bool note_queue_pop(NoteQueue& q, NoteEvent* out) {
    if (q.read == q.written) return false;
    *out = q.entries[q.read & (NOTE_QUEUE_SIZE - 1)];
    // Moves only after the copy, since push may then reuse the slot.
    ++q.read;
    return true;
}
