// Shared by the fuzz targets of vorna-render's readers: a trap that says what was inconsistent,
// and the checks every list of timed note events and moves passes.
#pragma once

#include <cmath>
#include <cstdio>
#include <vector>

#include "note_event.h"

namespace fuzz {

[[noreturn]] inline void fail_events(const char* what, size_t index) {
    std::fprintf(stderr, "inconsistent note events: %s (event %zu)\n", what, index);
    __builtin_trap();
}

// A move's values in their ranges: bend and controllers 14 bits, parameter knobs 16 bits.
inline bool move_in_range(const NoteEvent& e) {
    switch (e.kind) {
        case EventKind::kBend: return e.value >= 0 && e.value <= 16383;
        case EventKind::kController:
            return (e.number == kModWheel || e.number == kAftertouch) && e.value >= 0 && e.value <= 16383;
        case EventKind::kParam: return e.number >= 0 && e.value >= 0 && e.value <= 65535;
        case EventKind::kNote: return true;
    }
    return false;
}

// Times finite, 0 or more and in order; notes and velocities of seven bits; moves in range.
// Returns how many notes are left held after the last event.
inline int check_events(const std::vector<NoteEvent>& events) {
    bool held[128] = {};
    for (size_t i = 0; i < events.size(); ++i) {
        const NoteEvent& e = events[i];
        if (!std::isfinite(e.seconds) || e.seconds < 0) fail_events("a time that is not finite and 0 or more", i);
        if (i > 0 && e.seconds < events[i - 1].seconds) fail_events("events out of time order", i);
        if (!move_in_range(e)) fail_events("a move beyond its range", i);
        if (e.kind != EventKind::kNote) continue;
        if (e.note > 127 || e.velocity > 127) fail_events("a note or velocity above 127", i);
        held[e.note] = e.velocity > 0;
    }
    int left = 0;
    for (bool h : held) left += h;
    return left;
}

}  // namespace fuzz
