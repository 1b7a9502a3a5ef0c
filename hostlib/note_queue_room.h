// Room in the engine's note queue, as its caller counts it: the note events it queued and the
// renders it asked for. A caller that checks the room before each note call and renders first
// when there is none loses no event.
#pragma once

#include "vorna_engine.h"

namespace vorna {

// The most note events one call queues.
constexpr int kNoteOnEvents = 2;  // the note-off of a key that still sounds, then the note-on
constexpr int kNoteOffEvents = 1;
constexpr int kPanicEvents = 1;

class NoteQueueRoom {
public:
    // Whether `events` more fit before the next render.
    bool fits(int events) const { return sinceLast + beforeLast + events <= SW_NOTE_QUEUE_SIZE; }
    void queued(int events) { sinceLast += events; }
    // The render after a whole new patch leaves the queue to the next one, so an event counts as
    // taken only once two renders followed it.
    void rendered() {
        beforeLast = sinceLast;
        sinceLast = 0;
    }

private:
    int sinceLast = 0;   // queued since the last render
    int beforeLast = 0;  // queued between the two renders before that
};

}  // namespace vorna
