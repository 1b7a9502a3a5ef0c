// vorna-render's note-list parser: the whole input is the text. A list it accepts must give one
// note-on and one later note-off per note, in time order at finite times of 0 or more, with
// releases first at equal times, so that no note is left held.
#include <cmath>
#include <cstdio>
#include <string_view>

#include "note_list.h"

namespace {

[[noreturn]] void fail(const char* what, size_t index) {
    std::fprintf(stderr, "inconsistent note list: %s (event %zu)\n", what, index);
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Result<std::vector<NoteEvent>> events = parse_note_list(text);
    if (!events) {
        if (events.message().empty()) fail("a refusal without a reason", 0);
        return 0;
    }
    int sounding[128] = {};
    size_t ons = 0;
    for (size_t i = 0; i < events->size(); ++i) {
        const NoteEvent& e = (*events)[i];
        if (!std::isfinite(e.seconds) || e.seconds < 0) fail("a time that is not finite and 0 or more", i);
        if (e.note > 127 || e.velocity > 127) fail("a note or velocity above 127", i);
        if (i > 0) {
            const NoteEvent& before = (*events)[i - 1];
            if (e.seconds < before.seconds) fail("events out of time order", i);
            if (e.seconds == before.seconds && before.velocity > 0 && e.velocity == 0)
                fail("a release after a note-on at the same time", i);
        }
        ons += e.velocity > 0;
        sounding[e.note] += e.velocity > 0 ? 1 : -1;
        if (sounding[e.note] < 0) fail("a release before its note-on", i);
    }
    if (2 * ons != events->size()) fail("note-ons and releases do not pair", ons);
    return 0;
}
