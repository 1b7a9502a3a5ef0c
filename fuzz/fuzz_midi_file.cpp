// vorna-render's Standard MIDI File reader: the whole input is the file. A file it accepts must
// give events in time order at finite times from 0 to the file's end, notes and velocities of
// seven bits, and no note left held after the last event.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "midi_file.h"

namespace {

[[noreturn]] void fail(const char* what, size_t index) {
    std::fprintf(stderr, "inconsistent MIDI reading: %s (event %zu)\n", what, index);
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Result<MidiNotes> midi = read_midi(std::vector<uint8_t>(data, data + size));
    if (!midi) {
        if (midi.message().empty()) fail("a refusal without a reason", 0);
        return 0;
    }
    if (!std::isfinite(midi->end_seconds) || midi->end_seconds < 0) fail("the end is not a time", 0);
    int held[128] = {};
    double previous = 0;
    for (size_t i = 0; i < midi->events.size(); ++i) {
        const NoteEvent& e = midi->events[i];
        if (!std::isfinite(e.seconds) || e.seconds < 0) fail("a time that is not finite and 0 or more", i);
        if (e.seconds < previous) fail("events out of time order", i);
        if (e.seconds > midi->end_seconds) fail("an event after the end", i);
        if (e.note > 127 || e.velocity > 127) fail("a note or velocity above 127", i);
        previous = e.seconds;
        held[e.note] = e.velocity > 0;
    }
    for (int k = 0; k < 128; ++k)
        if (held[k]) fail("a note still held after the last event", size_t(k));
    return 0;
}
