// Ordering of timed note events.
#include "note_event.h"

#include <algorithm>
#include <utility>

// Merges note-offs, note-ons and moves into one list by time. The comparison looks at seconds
// alone, so the order of events at equal times comes from putting releases in first and sorting
// stably.
void sort_events(std::vector<NoteEvent>& events) {
    std::stable_sort(events.begin(), events.end(),
                     [](const NoteEvent& a, const NoteEvent& b) { return a.seconds < b.seconds; });
}

std::vector<NoteEvent> note_events(const std::vector<Note>& notes) {
    std::vector<NoteEvent> releases, starts;
    // Note 60 at 0 for 1 s and again at 1 for 1 s sorts to on 0, off 1, on 1, off 2.
    for (const Note& n : notes) releases.push_back({n.start + n.length, uint8_t(n.note), 0});
    for (const Note& n : notes) starts.push_back({n.start, uint8_t(n.note), uint8_t(n.velocity)});
    return play_order(std::move(releases), starts);
}

std::vector<NoteEvent> play_order(std::vector<NoteEvent> releases, const std::vector<NoteEvent>& others) {
    releases.insert(releases.end(), others.begin(), others.end());
    sort_events(releases);
    return releases;
}

double last_event_seconds(const std::vector<NoteEvent>& events) {
    double last = 0;
    for (const NoteEvent& e : events) last = std::max(last, e.seconds);
    return last;
}
