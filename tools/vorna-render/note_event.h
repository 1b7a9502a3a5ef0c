// Notes and the timed note-ons and note-offs they become, and the timed moves of pitch bend,
// controllers and parameters beside them: the common form of note lists, MIDI files and the demo
// phrase.
#pragma once

#include <cstdint>
#include <vector>

struct Note {
    int note;         // 0..127
    double start;     // seconds
    double length;    // seconds, above 0
    int velocity;     // 1..127
};

enum class EventKind : uint8_t {
    kNote,        // a note-on or note-off
    kBend,        // pitch bend to `value`
    kController,  // controller `number` (kModWheel, kAftertouch) to `value`
    kParam,       // parameter `number` to the knob value `value`
    kPreset,      // factory preset `number` replaces the sound
};

constexpr int32_t kModWheel = 0, kAftertouch = 1;  // the engine's controller numbers
constexpr int32_t kBendCentre = 8192;              // 14-bit controller values are 0..16383

struct NoteEvent {
    double seconds;
    uint8_t note;      // 0..127
    uint8_t velocity;  // 1..127 plays the note, 0 releases it
    EventKind kind = EventKind::kNote;
    int32_t number = 0;  // kController: the controller; kParam: the parameter number; kPreset: the preset
    int32_t value = 0;   // kBend, kController: 0..16383; kParam: knob value 0..65535
};

inline bool is_release(const NoteEvent& e) { return e.kind == EventKind::kNote && e.velocity == 0; }

// Sorts by time, keeping the given order of events at the same time.
void sort_events(std::vector<NoteEvent>& events);

// The note-ons and note-offs of the notes in time order; at equal times releases come first, so a
// note that starts where the same note ends plays again.
std::vector<NoteEvent> note_events(const std::vector<Note>& notes);
// The releases and the other events (note-ons and moves) in time order, the releases first at
// equal times and each kind in the order given.
std::vector<NoteEvent> play_order(std::vector<NoteEvent> releases, const std::vector<NoteEvent>& others);

// The time of the last event, 0 when there is none.
double last_event_seconds(const std::vector<NoteEvent>& events);
