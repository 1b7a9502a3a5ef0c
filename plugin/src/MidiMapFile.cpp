// Reading and writing the default MIDI map file.
#include "MidiMapFile.h"

#include "Platform.h"

namespace vorna {

namespace {

// Converts MIDI map JSON to the engine's byte form and keeps one default map on disk. Reading and
// saving both pass through midiMapBytesFromJson, so text that is not a map is neither returned nor
// stored. An empty result means no map, while a valid map without usable entries still yields the
// single byte 1.
constexpr int kMaxJsonDepth = 128;
constexpr juce::int64 kMaxMapFileBytes = 1 << 20;  // a full map is a few kilobytes of JSON
constexpr int kMaxNrpn = 16382;

// A JSON integer member; -1 when missing or not an integer.
int integerMember(const juce::var& object, const char* name) {
    const juce::var v = object.getProperty(name, juce::var());
    if (v.isInt() || v.isInt64()) {
        juce::int64 n = v;
        return n >= INT32_MIN && n <= INT32_MAX ? int(n) : -1;
    }
    if (v.isDouble()) {
        double d = v;
        // Whole numbers written as decimals are accepted, so 7.0 gives 7 while 7.5 gives -1. The
        // range test comes before the cast, which would be undefined for values an int cannot
        // hold.
        return d == std::floor(d) && d >= -1.0 && d <= 65535.0 ? int(d) : -1;
    }
    return -1;
}

}  // namespace

juce::var parseJsonBounded(const juce::String& text) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p) {
        const juce::juce_wchar c = *p;
        if (inString) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string. Brackets inside strings do not count as nesting.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The depth is limited before parsing because the JSON parser recurses into nested
            // values; level 128 passes and level 129 is refused.
            if (++depth > kMaxJsonDepth) return {};
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    // Any JSON value, not only objects and arrays.
    return juce::JSON::fromString(text);
}

std::vector<uint8_t> midiMapBytesFromJson(const juce::String& text) {
    const juce::var json = parseJsonBounded(text);
    if (json.getProperty("format", juce::var()).toString() != "vorna-midimap" ||
        !json.getProperty("format", juce::var()).isString())
        return {};
    const juce::var map = json.getProperty("map", juce::var());
    if (!map.isArray()) return {};
    std::vector<uint8_t> bytes{1};
    for (const juce::var& entry : *map.getArray()) {
        const int cc = integerMember(entry, "cc");
        const int nrpn = integerMember(entry, "nrpn");
        // A bad entry is skipped without rejecting the map. For a good one, cc 7 with nrpn 300
        // appends 7, 44, 1.
        if (cc < 0 || cc > 127 || nrpn < 0 || nrpn > kMaxNrpn) continue;
        bytes.push_back(uint8_t(cc));
        bytes.push_back(uint8_t(nrpn % 256));
        bytes.push_back(uint8_t(nrpn / 256));
    }
    return bytes;
}

juce::File defaultMidiMapFile() {
    const juce::String base = juce::String::fromUTF8(platform::roamingAppDataFolder().c_str());
    // Without an absolute base folder the answer is an empty File, which both callers test for.
    if (base.isEmpty() || !juce::File::isAbsolutePath(base)) return {};
    return juce::File(base).getChildFile("Qorvane").getChildFile("VORNA").getChildFile("Default.vornamidimap");
}

std::vector<uint8_t> readDefaultMidiMap() {
    const juce::File file = defaultMidiMapFile();
    if (file == juce::File() || !file.existsAsFile() || file.getSize() > kMaxMapFileBytes) return {};
    return midiMapBytesFromJson(file.loadFileAsString());
}

juce::String saveDefaultMidiMap(const juce::String& text) {
    if (midiMapBytesFromJson(text).empty()) return {};
    const juce::File file = defaultMidiMapFile();
    if (file == juce::File() || !file.getParentDirectory().createDirectory()) return {};

    juce::MemoryOutputStream out;
    const juce::String utf8 = text;
    const char* s = utf8.toRawUTF8();
    for (size_t i = 0; s[i] != 0; ++i) {
        // A line feed that already follows a carriage return is left alone, so CR LF text is not
        // doubled.
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) out.writeByte('\r');
        out.writeByte(s[i]);
    }
    // The target is replaced only after the temporary file is completely written, so a failed
    // write leaves the previous default map in place.
    juce::TemporaryFile temp(file);
    if (!temp.getFile().replaceWithData(out.getData(), out.getDataSize())) return {};
    if (!temp.overwriteTargetFileWithTemporary()) return {};
    return file.getFullPathName();
}

}  // namespace vorna
