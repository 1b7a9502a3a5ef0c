// Standard MIDI File parsing: chunks, variable-length numbers, running status and the tempo map.
#include "midi_file.h"

#include <algorithm>
#include <string>

namespace {

// Turns the bytes of a Standard MIDI File into note events timed in seconds. read_midi checks the
// header and walks the chunks; read_track decodes each track through a Cursor, keeping note events
// per track and gathering tempo changes from all tracks in one list. Times stay in ticks until the
// last track is read, because a tempo change in one track governs the others too. TempoMap then
// converts ticks to seconds, notes still held are released at the end, and the tracks are merged
// by sorting.
constexpr uint32_t kDefaultTempoUs = 500000;  // 120 beats per minute until a tempo event says otherwise

// A key pressed or, with velocity 0, released.
struct TickEvent {
    uint64_t tick;
    uint8_t note;
    uint8_t velocity;
};

struct TempoChange {
    uint64_t tick;
    uint32_t us_per_quarter;
};

// A bounds-checked cursor over one chunk.
class Cursor {
public:
    // base is the chunk's position in the file, so that offset() gives error messages a place in
    // the file and not in the chunk.
    Cursor(const uint8_t* data, size_t size, size_t base) : data_(data), size_(size), base_(base) {}

    bool done() const { return pos_ >= size_; }
    size_t offset() const { return base_ + pos_; }
    bool byte(uint8_t& out) {
        if (pos_ >= size_) return false;
        out = data_[pos_++];
        return true;
    }
    bool skip(uint32_t n) {
        // Compares with what is left instead of adding to pos_, which could overflow. pos_ never
        // exceeds size_, so the subtraction cannot wrap.
        if (n > size_ - pos_) return false;
        pos_ += n;
        return true;
    }
    const uint8_t* here() const { return data_ + pos_; }
    // A variable-length number: at most four bytes of seven bits each.
    bool number(uint32_t& out) {
        // The high bit of a byte says that another follows: 0x81 0x48 gives 1 * 128 + 72 = 200. A
        // fourth byte with that bit still set makes the number invalid.
        out = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b = 0;
            if (!byte(b)) return false;
            out = (out << 7) | (b & 0x7Fu);
            if (!(b & 0x80)) return true;
        }
        return false;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    size_t base_;
};

// The casts come before the shifts, since a byte of 128 or more shifted by 24 would not fit a
// signed int.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

std::string at(size_t offset) { return " at byte " + std::to_string(offset); }

std::string hex(uint8_t v) {
    const char* digits = "0123456789ABCDEF";
    return std::string("0x") + digits[v >> 4] + digits[v & 15];
}

// Reads one MTrk chunk's events into notes and tempos; returns the track's length in ticks.
Result<uint64_t> read_track(Cursor c, int track, std::vector<TickEvent>& notes, std::vector<TempoChange>& tempos) {
    const std::string where = "track " + std::to_string(track) + ": ";
    uint64_t tick = 0;
    uint8_t running = 0;
    while (!c.done()) {
        uint32_t delta = 0;
        if (!c.number(delta)) return Error{where + "bad or cut-off delta time" + at(c.offset())};
        // Delta times count from the previous event of the track, so the sum also includes events
        // that are skipped below.
        tick += delta;
        size_t event_at = c.offset();
        uint8_t status = 0;
        if (!c.byte(status)) return Error{where + "event cut off" + at(event_at)};
        uint8_t first = 0;
        bool have_first = false;
        // Running status: a byte below 0x80 is already the first data byte of an event with the
        // last channel status. After 90 3C 64, the bytes 00 40 64 are a delta of 0 and a note-on
        // for key 64 at velocity 100.
        if (status < 0x80) {
            if (!running) return Error{where + "data byte with no status byte before it" + at(event_at)};
            first = status;
            have_first = true;
            status = running;
        }
        // Meta and system exclusive events leave the running status as it was: files that go on
        // with data bytes after them play as their writers meant.
        if (status == 0xFF) {
            uint8_t type = 0;
            uint32_t len = 0;
            if (!c.byte(type) || !c.number(len)) return Error{where + "meta event cut off" + at(event_at)};
            const uint8_t* data = c.here();
            // data was taken before the skip and may be read after it has succeeded, which proves
            // that len bytes are there.
            if (!c.skip(len)) return Error{where + "meta event runs past the end of the track" + at(event_at)};
            // End of track: whatever follows in the chunk is not read.
            if (type == 0x2F) return tick;
            if (type == 0x51) {
                if (len != 3) return Error{where + "tempo event of " + std::to_string(len) + " bytes" + at(event_at)};
                uint32_t us = uint32_t(data[0]) << 16 | uint32_t(data[1]) << 8 | data[2];
                // At a tempo of 0 all later ticks would fall on one instant.
                if (us == 0) return Error{where + "tempo of 0 microseconds per quarter note" + at(event_at)};
                tempos.push_back({tick, us});
            }
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            uint32_t len = 0;
            if (!c.number(len) || !c.skip(len))
                return Error{where + "system exclusive event runs past the end of the track" + at(event_at)};
            continue;
        }
        // What is left here is 0xF1 to 0xFE, as the other three values were dealt with above.
        if (status >= 0xF0)
            return Error{where + "status byte " + hex(status) + " is not allowed in a file" + at(event_at)};
        running = status;
        const int kind = status >> 4;
        // Program change (0xC) and channel pressure (0xD) carry one data byte, the other channel
        // events two. A wrong count would make the next delta time start in the wrong place.
        const int data_bytes = (kind == 0xC || kind == 0xD) ? 1 : 2;
        uint8_t d[2] = {0, 0};
        for (int i = 0; i < data_bytes; ++i) {
            if (i == 0 && have_first) {
                d[0] = first;
                continue;
            }
            if (!c.byte(d[i])) return Error{where + "channel event cut off" + at(event_at)};
            if (d[i] >= 0x80) return Error{where + "data byte above 127" + at(c.offset() - 1)};
        }
        // A note-on with velocity 0 is a release, as the MIDI standard has it. Other channel
        // events are read to keep in step and then dropped.
        if (kind == 0x9 && d[1] > 0) notes.push_back({tick, d[0], d[1]});
        else if (kind == 0x8 || kind == 0x9) notes.push_back({tick, d[0], 0});
    }
    return tick;  // no end-of-track event: the chunk's end ends the track
}

// Seconds at each tick through the tempo map: the time of every change summed once, in tick
// order, then each tick from the last change before it.
class TempoMap {
public:
    TempoMap(std::vector<TempoChange> changes, double seconds_per_tick_at_1us, bool fixed)
        : changes_(std::move(changes)), scale_(seconds_per_tick_at_1us), fixed_(fixed) {
        // Placed in front before a stable sort, so the default stays first among changes at tick 0
        // and a tempo the file sets there takes over from it.
        changes_.insert(changes_.begin(), {0, kDefaultTempoUs});
        std::stable_sort(changes_.begin(), changes_.end(),
                         [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
        starts_.reserve(changes_.size());
        double s = 0;
        for (size_t i = 0; i < changes_.size(); ++i) {
            // Each start adds the time since the change before it, at that earlier change's tempo.
            if (i > 0) s += stretch(changes_[i - 1], changes_[i].tick);
            starts_.push_back(s);
        }
    }

    double seconds(uint64_t tick) const {
        if (fixed_) return double(tick) * scale_;
        // Finds the first change at or after the tick; the one before it sets the tempo. A tick
        // exactly on a change gets the same sum as that change's own start.
        const auto after = std::lower_bound(changes_.begin(), changes_.end(), tick,
                                            [](const TempoChange& t, uint64_t k) { return t.tick < k; });
        const size_t last = after == changes_.begin() ? 0 : size_t(after - changes_.begin()) - 1;
        return starts_[last] + stretch(changes_[last], tick);
    }

private:
    // Seconds from a change to a tick at or after it, at the change's tempo.
    double stretch(const TempoChange& from, uint64_t tick) const {
        // With 480 ticks per quarter note scale_ is 1e-6 / 480, so 480 ticks at 500000
        // microseconds are 0.5 s.
        return double(tick - from.tick) * from.us_per_quarter * scale_;
    }

    std::vector<TempoChange> changes_;  // the default tempo at tick 0 first
    std::vector<double> starts_;        // seconds at each change
    double scale_;  // seconds per tick per microsecond of tempo; for time-code files, seconds per tick
    bool fixed_;    // time-code division: tempo events do not change the timing
};

}  // namespace

Result<MidiNotes> read_midi(const std::vector<uint8_t>& bytes) {
    const size_t n = bytes.size();
    const uint8_t* b = bytes.data();
    // 14 bytes are the chunk's name and length plus the three header fields, so the fixed reads
    // below stay in bounds.
    if (n < 14 || std::string(reinterpret_cast<const char*>(b), 4) != "MThd")
        return Error{"not a Standard MIDI File (no MThd header)"};
    const uint32_t header_len = be32(b + 4);
    // A header longer than 6 bytes is accepted; its extra bytes are stepped over where pos is set.
    if (header_len < 6 || header_len > n - 8) return Error{"header chunk of bad length " + std::to_string(header_len)};
    const int format = be16(b + 8);
    const int tracks = be16(b + 10);
    const uint16_t division = be16(b + 12);
    if (format > 1) return Error{"format " + std::to_string(format) + " is not supported (only formats 0 and 1)"};
    if (tracks == 0) return Error{"the header announces no tracks"};
    if (format == 0 && tracks != 1) return Error{"a format 0 file must have exactly one track"};

    double scale = 0;
    bool fixed = false;
    if (division & 0x8000) {
        // The high byte is the negative frame rate: division 0xE728 gives -25, so 25 frames per
        // second, with 0x28 = 40 ticks per frame. One tick is then 1 / 1000 s.
        const int fps = -int(int8_t(division >> 8));
        const int per_frame = division & 0xFF;
        if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || per_frame == 0)
            return Error{"bad time-code division"};
        // Rate 29 stands for 29.97 frames per second.
        scale = 1.0 / ((fps == 29 ? 29.97 : fps) * per_frame);
        fixed = true;
    } else {
        if (division == 0) return Error{"division of 0 ticks per quarter note"};
        scale = 1e-6 / division;
    }

    std::vector<std::vector<TickEvent>> per_track;
    std::vector<TempoChange> tempos;
    uint64_t end_tick = 0;
    size_t pos = 8 + header_len;
    while (int(per_track.size()) < tracks) {
        // pos never passes n, because the header length and each chunk length are checked before
        // they are added, so n - pos does not wrap.
        if (n - pos < 8) return Error{"file ends after " + std::to_string(per_track.size()) + " of " +
                                      std::to_string(tracks) + " tracks"};
        const uint32_t len = be32(b + pos + 4);
        const bool is_track = std::string(reinterpret_cast<const char*>(b + pos), 4) == "MTrk";
        if (len > n - pos - 8) return Error{"chunk at byte " + std::to_string(pos) + " runs past the end of the file"};
        if (is_track) {
            per_track.emplace_back();
            Result<uint64_t> length = read_track(Cursor(b + pos + 8, len, pos + 8), int(per_track.size()),
                                                 per_track.back(), tempos);
            if (!length) return Error{length.message()};
            // The longest track sets the end of the piece, at which held notes are released.
            end_tick = std::max(end_tick, *length);
        }
        pos += 8 + size_t(len);  // chunks of other types are skipped
    }

    const TempoMap map(std::move(tempos), scale, fixed);
    MidiNotes out;
    out.end_seconds = map.seconds(end_tick);
    for (const std::vector<TickEvent>& track : per_track) {
        // Tracks are followed one by one, so a release in one track does not end a note held in
        // another.
        bool held[128] = {};
        for (const TickEvent& e : track) {
            out.events.push_back({map.seconds(e.tick), e.note, e.velocity});
            held[e.note] = e.velocity > 0;
        }
        // Keys whose last event in the track was a press get a release at the end, so that they do
        // not sound on through the tail.
        for (int k = 0; k < 128; ++k)
            if (held[k]) out.events.push_back({out.end_seconds, uint8_t(k), 0});
    }
    // The events were added track by track, while play_events needs them in time order.
    sort_events(out.events);
    return out;
}
