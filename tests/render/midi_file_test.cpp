// The MIDI file reader on small hand-built files: timing through tempo maps, running status,
// several tracks, skipped events, and files it must refuse.
#include <gtest/gtest.h>

#include <string>

#include "midi_bytes.h"
#include "midi_file.h"

namespace {

struct Expect {
    double seconds;
    int note;
    int velocity;
};

void expect_events(const Bytes& file, const std::vector<Expect>& expected) {
    Result<MidiNotes> r = read_midi(file);
    ASSERT_TRUE(r) << r.message();
    ASSERT_EQ(r->events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(r->events[i].seconds, expected[i].seconds, 1e-9);
        EXPECT_EQ(r->events[i].note, expected[i].note);
        EXPECT_EQ(r->events[i].velocity, expected[i].velocity);
    }
}

// 96 ticks per quarter note; 120 BPM until a tempo event, so a quarter note is 0.5 s.
constexpr uint16_t kDivision = 96;

TEST(MidiFile, RunningStatusAndVelocityZeroAsNoteOff) {
    const Bytes f = smf(0, kDivision, {track({
        {0, {0x90, 60, 100}},
        {96, {60, 0}},          // running status: note-on of velocity 0 ends the note
        {0, {64, 90}},
        {48, {0x80, 64, 10}},   // a real note-off
        {0, {0x90, 67, 80}},
        {48, {67, 0}},
    })});
    expect_events(f, {{0, 60, 100}, {0.5, 60, 0}, {0.5, 64, 90}, {0.75, 64, 0}, {0.75, 67, 80}, {1.0, 67, 0}});
}

TEST(MidiFile, TwoTracksShareTheFirstTracksTempoMap) {
    // Tempo 120 BPM, then 60 BPM from tick 192 (1.0 s): tick 288 is 2.0 s, tick 384 is 3.0 s.
    const Bytes tempo_track = track({{0, tempo(500000)}, {192, tempo(1000000)}, {0, {0x90, 72, 50}}, {96, {0x80, 72, 0}}});
    const Bytes notes = track({{0, {0x90, 60, 100}}, {192, {0x91, 67, 70}}, {192, {0x80, 60, 0}}, {0, {0x81, 67, 0}}});
    expect_events(smf(1, kDivision, {tempo_track, notes}),
                  {{0, 60, 100}, {1.0, 72, 50}, {1.0, 67, 70}, {2.0, 72, 0}, {3.0, 60, 0}, {3.0, 67, 0}});
}

TEST(MidiFile, TempoChangeInALaterTrackTimesEveryTrack) {
    const Bytes notes = track({{0, {0x90, 60, 100}}, {192, {0x80, 60, 0}}});
    const Bytes tempos = track({{96, tempo(250000)}});  // 240 BPM after 0.5 s: tick 192 is 0.75 s
    expect_events(smf(1, kDivision, {notes, tempos}), {{0, 60, 100}, {0.75, 60, 0}});
}

TEST(MidiFile, TempoMapsTimeEveryEventExactly) {
    // Changes between notes, several at one tick (the last holds), a change at a note's own tick
    // (the note is at the end of the old tempo's stretch, the tempo holds after it).
    const Bytes map = track({{0, tempo(1000000)}, {0, tempo(250000)}, {96, tempo(750000)}, {48, tempo(500000)},
                             {0, tempo(2000000)}, {0, tempo(1000000)}});
    const Bytes notes = track({{48, {0x90, 60, 100}}, {48, {0x80, 60, 0}}, {48, {0x90, 62, 90}}, {96, {0x80, 62, 0}}});
    expect_events(smf(1, kDivision, {map, notes}), {{0.125, 60, 100}, {0.25, 60, 0}, {0.625, 62, 90}, {1.625, 62, 0}});
}

TEST(MidiFile, ManyTempoChangesSumExactly) {
    // A change every 3 ticks between two tempos and a note every 5 ticks; the reference sums whole
    // microsecond-ticks.
    constexpr int kChanges = 3000, kNotes = 1500;
    Bytes map, notes;
    for (int i = 0; i < kChanges; ++i) {
        append(map, vlq(i ? 3 : 0));
        append(map, tempo(i % 2 ? 400000 : 700000));
    }
    for (int i = 0; i < kNotes; ++i) append(notes, {0x05, 0x90, 60, 100, 0x00, 0x80, 60, 0});
    Result<MidiNotes> r = read_midi(smf(1, kDivision, {chunk("MTrk", map), chunk("MTrk", notes)}));
    ASSERT_TRUE(r) << r.message();
    ASSERT_EQ(r->events.size(), size_t(2 * kNotes));
    for (int i = 0; i < kNotes; ++i) {
        const uint64_t tick = 5 * uint64_t(i + 1);
        uint64_t us_ticks = 0;
        for (uint64_t t = 0; t < tick; ++t) us_ticks += (t / 3) % 2 ? 400000 : 700000;
        SCOPED_TRACE(tick);
        EXPECT_NEAR(r->events[2 * i].seconds, double(us_ticks) / kDivision * 1e-6, 1e-9);
        EXPECT_EQ(r->events[2 * i].seconds, r->events[2 * i + 1].seconds);
    }
}

TEST(MidiFile, OtherEventsAreSkipped) {
    const Bytes f = smf(0, kDivision, {track({
        {0, {0xB0, 7, 100}},                         // control change
        {0, {0xC0, 5}},                              // program change: one data byte
        {0, {0xD0, 64}},                             // channel pressure: one data byte
        {0, {0xE0, 0, 64}},                          // pitch bend
        {0, {0xA0, 60, 30}},                         // key pressure
        {0, {0xF0, 0x03, 0x43, 0x12, 0xF7}},         // system exclusive
        {0, {0xFF, 0x01, 0x03, 'a', 'b', 'c'}},      // text
        {0, {0x90, 62, 100}},
        {0, {0xF7, 0x01, 0x00}},                     // escape packet
        {96, {62, 0}},                               // running status goes on after them
    })});
    expect_events(f, {{0, 62, 100}, {0.5, 62, 0}});
}

TEST(MidiFile, HeldNotesEndWithTheFileAndEventsAfterTheEndAreIgnored) {
    Bytes body;
    append(body, {0x00, 0x90, 60, 100, 0x60, 0xFF, 0x2F, 0x00, 0x00, 0x90, 64, 100});
    Bytes f = header(0, 1, kDivision);
    append(f, chunk("MTrk", body));
    Result<MidiNotes> r = read_midi(f);
    ASSERT_TRUE(r) << r.message();
    EXPECT_NEAR(r->end_seconds, 0.5, 1e-9);
    expect_events(f, {{0, 60, 100}, {0.5, 60, 0}});
}

TEST(MidiFile, UnknownChunksAndTimeCodeDivision) {
    // 25 frames of 40 ticks: 1000 ticks per second whatever the tempo.
    Bytes f = header(1, 2, 0xE728);
    append(f, chunk("XFIH", {1, 2, 3}));
    append(f, track({{0, tempo(1000000)}}));
    append(f, track({{250, {0x90, 60, 100}}, {500, {0x80, 60, 0}}}));
    expect_events(f, {{0.25, 60, 100}, {0.75, 60, 0}});
}

struct Malformed {
    const char* name;
    Bytes file;
    const char* message;
};

Bytes one_track(const Bytes& body) {
    Bytes f = header(0, 1, kDivision);
    append(f, chunk("MTrk", body));
    return f;
}

Bytes with_header(uint16_t format, uint16_t tracks, uint16_t division, int track_count) {
    Bytes f = header(format, tracks, division);
    for (int i = 0; i < track_count; ++i) append(f, track({}));
    return f;
}

TEST(MidiFile, MalformedFilesAreRefusedWithAReason) {
    Bytes short_header = {'M', 'T', 'h', 'd', 0, 0, 0, 4, 0, 0, 0, 1, 0, 96};
    Bytes cut_chunk = header(0, 1, kDivision);
    append(cut_chunk, {'M', 'T', 'r', 'k', 0, 0, 0, 20, 0x00, 0x90});
    const Malformed cases[] = {
        {"empty", {}, "not a Standard MIDI File"},
        {"a WAV file", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0}, "not a Standard MIDI File"},
        {"header too short", short_header, "header chunk"},
        {"format 2", with_header(2, 1, kDivision, 1), "format 2"},
        {"format 0 with two tracks", with_header(0, 2, kDivision, 2), "exactly one track"},
        {"no tracks", with_header(1, 0, kDivision, 0), "no tracks"},
        {"division 0", with_header(0, 1, 0, 1), "division"},
        {"missing track", with_header(1, 2, kDivision, 1), "1 of 2 tracks"},
        {"chunk past the end", cut_chunk, "runs past the end of the file"},
        {"data byte first", one_track({0x00, 60, 100}), "no status byte"},
        {"five-byte delta", one_track({0x80, 0x80, 0x80, 0x80, 0x00, 0x90, 60, 100}), "delta time"},
        {"cut-off note", one_track({0x00, 0x90, 60}), "cut off"},
        {"data byte above 127", one_track({0x00, 0x90, 60, 0xC0}), "above 127"},
        {"meta past the end", one_track({0x00, 0xFF, 0x01, 0x10, 'a', 'b'}), "past the end of the track"},
        {"tempo of two bytes", one_track({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1}), "tempo event"},
        {"system status byte", one_track({0x00, 0xF2, 0x00, 0x00}), "not allowed"},
        {"sysex past the end", one_track({0x00, 0xF0, 0x05, 0x01}), "system exclusive"},
    };
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.name);
        Result<MidiNotes> r = read_midi(c.file);
        ASSERT_FALSE(r);
        EXPECT_NE(r.message().find(c.message), std::string::npos) << r.message();
    }
}

}  // namespace
