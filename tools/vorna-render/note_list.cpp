// Parser of command-line note lists.
#include "note_list.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool parse_int(std::string_view s, int& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return !s.empty() && ec == std::errc() && p == end;
}

bool parse_seconds(std::string_view s, double& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return !s.empty() && ec == std::errc() && p == end && std::isfinite(out);
}

std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    for (;;) {
        size_t at = s.find(sep);
        parts.push_back(trim(s.substr(0, at)));
        if (at == std::string_view::npos) return parts;
        s.remove_prefix(at + 1);
    }
}

}  // namespace

Result<std::vector<NoteEvent>> parse_note_list(std::string_view text) {
    std::vector<Note> notes;
    const std::vector<std::string_view> items = split(text, ',');
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string where = "note " + std::to_string(i + 1) + " \"" + std::string(items[i]) + "\": ";
        const std::vector<std::string_view> f = split(items[i], ':');
        if (f.size() < 3 || f.size() > 4)
            return Error{where + "expected note:start:length[:velocity]"};
        int note = 0, velocity = kDefaultVelocity;
        double start = 0, length = 0;
        if (!parse_int(f[0], note) || note < 0 || note > 127)
            return Error{where + "the note number must be a whole number 0..127"};
        if (!parse_seconds(f[1], start) || start < 0)
            return Error{where + "the start must be a number of seconds, 0 or more"};
        if (!parse_seconds(f[2], length) || length <= 0)
            return Error{where + "the length must be a number of seconds above 0"};
        if (!std::isfinite(start + length) || start + length <= start)
            return Error{where + "the note must end at a later time than it starts"};
        if (f.size() == 4 && (!parse_int(f[3], velocity) || velocity < 1 || velocity > 127))
            return Error{where + "the velocity must be a whole number 1..127"};
        notes.push_back({note, start, length, velocity});
    }
    return note_events(notes);
}
