// Ordering of timed note events.
#include "note_event.h"

#include <algorithm>

void sort_events(std::vector<NoteEvent>& events) {
    std::stable_sort(events.begin(), events.end(),
                     [](const NoteEvent& a, const NoteEvent& b) { return a.seconds < b.seconds; });
}

std::vector<NoteEvent> note_events(const std::vector<Note>& notes) {
    std::vector<NoteEvent> events;
    for (const Note& n : notes) events.push_back({n.start + n.length, uint8_t(n.note), 0});
    for (const Note& n : notes) events.push_back({n.start, uint8_t(n.note), uint8_t(n.velocity)});
    sort_events(events);
    return events;
}

double last_event_seconds(const std::vector<NoteEvent>& events) {
    double last = 0;
    for (const NoteEvent& e : events) last = std::max(last, e.seconds);
    return last;
}
