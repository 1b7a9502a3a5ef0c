// The default MIDI map file and the conversion of MIDI-map JSON text to the engine's map bytes.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace vorna {

// {"format": "vorna-midimap", "map": [{"cc": c, "nrpn": n}, ...]} to 1 followed by (cc, nrpn low,
// nrpn high) for each entry with cc 0..127 and nrpn 0..16382; empty for any other text.
std::vector<uint8_t> midiMapBytesFromJson(const juce::String& text);

// "Qorvane/VORNA/Default.vornamidimap" in the roaming application data folder.
juce::File defaultMidiMapFile();

// The default file's map bytes; empty when the file is missing, too large or not a map.
std::vector<uint8_t> readDefaultMidiMap();

// Validates `text` and writes it as the default file (through a temporary file, line feeds as
// CR LF). Answers the file's full path, or an empty string when the text is not a map or the file
// cannot be written.
juce::String saveDefaultMidiMap(const juce::String& text);

// JSON parsing that refuses nesting deeper than 128 levels (void for such text or non-JSON).
juce::var parseJsonBounded(const juce::String& text);

}  // namespace vorna
