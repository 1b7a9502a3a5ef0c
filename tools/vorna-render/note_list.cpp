// Parser of command-line note lists: notes and moves of pitch bend, controllers and parameters.
#include "note_list.h"

#include <charconv>
#include <cmath>
#include <string>
#include <utility>

namespace {

// Turns the text into events by splitting it at commas, then each item at colons, and handing the
// fields to the note or the move parser. The fields are views into the caller's text, which must
// stay alive during the parse; the resulting events hold only numbers. Releases gather in one
// list, note-ons and moves in another, and play_order merges the two at the end. The first item
// that fails ends the parse with its message.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool parse_int(std::string_view s, int& out) {
    const char* end = s.data() + s.size();
    // from_chars stops at the first character it cannot use, so the test for p == end is what
    // rejects "60x". By then `out` is already 60: callers may use it only after a true answer.
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return !s.empty() && ec == std::errc() && p == end;
}

bool parse_seconds(std::string_view s, double& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    // from_chars also reads "inf" and "nan" as numbers, hence the test for a finite value.
    return !s.empty() && ec == std::errc() && p == end && std::isfinite(out);
}

std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    for (;;) {
        size_t at = s.find(sep);
        // With no separator left, `at` is npos and substr takes the whole rest. There is therefore
        // at least one part, even for empty text, and callers may read part 0 unchecked.
        parts.push_back(trim(s.substr(0, at)));
        if (at == std::string_view::npos) return parts;
        s.remove_prefix(at + 1);
    }
}

// One item of the list as the events it adds.
struct Item {
    std::string where;  // "note 3 \"...\": "
    std::vector<std::string_view> fields;
};

Status parse_note(const Item& it, std::vector<NoteEvent>& releases, std::vector<NoteEvent>& others) {
    const std::vector<std::string_view>& f = it.fields;
    if (f.size() < 3 || f.size() > 4) return Error{it.where + "expected note:start:length[:velocity]"};
    int note = 0, velocity = kDefaultVelocity;
    double start = 0, length = 0;
    if (!parse_int(f[0], note) || note < 0 || note > 127)
        return Error{it.where + "the note number must be a whole number 0..127"};
    if (!parse_seconds(f[1], start) || start < 0)
        return Error{it.where + "the start must be a number of seconds, 0 or more"};
    if (!parse_seconds(f[2], length) || length <= 0)
        return Error{it.where + "the length must be a number of seconds above 0"};
    // A short length can vanish in rounding: 1e17 + 1 is 1e17 again as a double. The release would
    // then share the note-on's time, sort ahead of it and leave the note sounding.
    if (!std::isfinite(start + length) || start + length <= start)
        return Error{it.where + "the note must end at a later time than it starts"};
    // Velocity 0 is refused because the event would read as a release.
    if (f.size() == 4 && (!parse_int(f[3], velocity) || velocity < 1 || velocity > 127))
        return Error{it.where + "the velocity must be a whole number 1..127"};
    releases.push_back({start + length, uint8_t(note), 0});
    others.push_back({start, uint8_t(note), uint8_t(velocity)});
    return Done{};
}

// A move: its kind word, then TIME and the kind's own fields; `shape` names them for messages.
Status parse_move(const Item& it, std::vector<NoteEvent>& others) {
    const std::vector<std::string_view>& f = it.fields;
    const std::string_view kind = f[0];
    const char* shape = kind == "bend" ? "bend:time:value" : kind == "cc" ? "cc:time:controller:value"
                                                                          : "param:time:number:knob";
    const size_t fields = kind == "bend" ? 3 : 4;
    if (f.size() != fields) return Error{it.where + "expected " + shape};
    // The default kind is kNote, and with velocity 0 that is a release, so each branch below must
    // set the kind.
    NoteEvent e{0, 0, 0};
    if (!parse_seconds(f[1], e.seconds) || e.seconds < 0)
        return Error{it.where + "the time must be a number of seconds, 0 or more"};
    int v = 0;
    if (kind == "bend") {
        if (!parse_int(f[2], v) || v < -kBendCentre || v >= kBendCentre)
            return Error{it.where + "the bend must be a whole number -8192..8191 (0 the centre)"};
        e.kind = EventKind::kBend;
        // Shifts the centre from 0 to 8192: -8192 becomes 0 and 8191 becomes 16383.
        e.value = v + kBendCentre;
    } else if (kind == "cc") {
        if (f[2] == "wheel") e.number = kModWheel;
        else if (f[2] == "aftertouch") e.number = kAftertouch;
        else return Error{it.where + "the controller must be wheel or aftertouch"};
        if (!parse_int(f[3], v) || v < 0 || v > 16383)
            return Error{it.where + "the controller value must be a whole number 0..16383"};
        e.kind = EventKind::kController;
        e.value = v;
    } else {
        int number = 0;
        if (!parse_int(f[2], number) || number < 0)
            return Error{it.where + "the parameter must be a whole number, 0 or more"};
        if (!parse_int(f[3], v) || v < 0 || v > 65535)
            return Error{it.where + "the knob value must be a whole number 0..65535"};
        e.kind = EventKind::kParam;
        e.number = number;
        e.value = v;
    }
    others.push_back(e);
    return Done{};
}

bool is_move(std::string_view word) { return word == "bend" || word == "cc" || word == "param"; }

}  // namespace

Result<std::vector<NoteEvent>> parse_note_list(std::string_view text) {
    std::vector<NoteEvent> releases, others;
    const std::vector<std::string_view> items = split(text, ',');
    for (size_t i = 0; i < items.size(); ++i) {
        Item it{"", split(items[i], ':')};
        // An unknown word counts as a note and fails there, on the number of fields or on the note
        // number.
        const bool move = is_move(it.fields[0]);
        // Positions count from 1 over notes and moves together: in "60:0:1,bend:0:9000" the
        // message starts with "bend 2".
        it.where = std::string(move ? it.fields[0] : "note") + " " + std::to_string(i + 1) + " \"" +
                   std::string(items[i]) + "\": ";
        Status s = move ? parse_move(it, others) : parse_note(it, releases, others);
        if (!s) return Error{s.message()};
    }
    return play_order(std::move(releases), others);
}
