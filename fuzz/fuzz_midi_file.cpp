// vorna-render's Standard MIDI File reader: the whole input is the file. A file it accepts must
// give events in time order at finite times from 0 to the file's end, notes and velocities of
// seven bits, and no note left held after the last event.
#include "fuzz_note_events.h"
#include "midi_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Result<MidiNotes> midi = read_midi(std::vector<uint8_t>(data, data + size));
    if (!midi) {
        if (midi.message().empty()) fuzz::fail_events("a refusal without a reason", 0);
        return 0;
    }
    if (!std::isfinite(midi->end_seconds) || midi->end_seconds < 0) fuzz::fail_events("the end is not a time", 0);
    if (fuzz::check_events(midi->events) != 0) fuzz::fail_events("a note still held after the last event", 0);
    for (size_t i = 0; i < midi->events.size(); ++i)
        if (midi->events[i].seconds > midi->end_seconds) fuzz::fail_events("an event after the end", i);
    return 0;
}
