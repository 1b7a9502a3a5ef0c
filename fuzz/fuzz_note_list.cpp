// vorna-render's note-list parser: the whole input is the text. A list it accepts must give one
// note-on and one later note-off per note and moves in their ranges, in time order at finite times
// of 0 or more, with releases first at equal times, so that no note is left held.
#include <string_view>

#include "fuzz_note_events.h"
#include "note_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Result<std::vector<NoteEvent>> events = parse_note_list(text);
    if (!events) {
        if (events.message().empty()) fuzz::fail_events("a refusal without a reason", 0);
        return 0;
    }
    if (fuzz::check_events(*events) != 0) fuzz::fail_events("a note still held after the last event", 0);
    int sounding[128] = {};
    size_t ons = 0, releases = 0;
    for (size_t i = 0; i < events->size(); ++i) {
        const NoteEvent& e = (*events)[i];
        if (i > 0 && e.seconds == (*events)[i - 1].seconds && !is_release((*events)[i - 1]) && is_release(e))
            fuzz::fail_events("a release after a note-on or move at the same time", i);
        if (e.kind != EventKind::kNote) continue;
        ons += e.velocity > 0;
        releases += e.velocity == 0;
        sounding[e.note] += e.velocity > 0 ? 1 : -1;
        if (sounding[e.note] < 0) fuzz::fail_events("a release before its note-on", i);
    }
    if (ons != releases) fuzz::fail_events("note-ons and releases do not pair", ons);
    return 0;
}
