// Note lists of the command line: what they play and the lists that are refused.
#include <gtest/gtest.h>

#include <string>

#include "note_list.h"

namespace {

// Feeds text lists to parse_note_list and checks either the events or the error message that comes
// back. A note becomes two events, a note-on at its start and a release of velocity 0 at start
// plus length, and bends, controllers and parameters are merged with them into one sequence
// ordered by time. Accepted lists are compared entry by entry, so order at a shared instant counts
// too. Refused lists need only contain the given fragment in their message, which ties the cases
// to the parser's wording.
struct Played {
    double seconds;
    int note;
    int velocity;
};

TEST(NoteList, NotesBecomeTimedNoteOnsAndOffs) {
    struct Case {
        const char* text;
        std::vector<Played> events;
    };
    // A note without a fourth field gets velocity 100. In the third case 69 starts at 0.25 and
    // lasts 0.5, so its release is due at 0.75. Spaces around an entry are ignored.
    const Case cases[] = {
        {"60:0:1.5", {{0, 60, 100}, {1.5, 60, 0}}},
        {"60:0:1.5,64:0.5:1", {{0, 60, 100}, {0.5, 64, 100}, {1.5, 60, 0}, {1.5, 64, 0}}},
        {"69:0.25:0.5:30", {{0.25, 69, 30}, {0.75, 69, 0}}},
        {" 0:0:1 , 127:2:1:127 ", {{0, 0, 100}, {1, 0, 0}, {2, 127, 127}, {3, 127, 0}}},
        // The same note again where it ends: the release comes first, so it sounds twice.
        {"60:1:1,60:0:1", {{0, 60, 100}, {1, 60, 0}, {1, 60, 100}, {2, 60, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Result<std::vector<NoteEvent>> r = parse_note_list(c.text);
        ASSERT_TRUE(r) << r.message();
        // The sizes must match before the loop indexes the result by the expected count.
        ASSERT_EQ(r->size(), c.events.size());
        for (size_t i = 0; i < c.events.size(); ++i) {
            EXPECT_DOUBLE_EQ((*r)[i].seconds, c.events[i].seconds) << i;
            EXPECT_EQ((*r)[i].note, c.events[i].note) << i;
            EXPECT_EQ((*r)[i].velocity, c.events[i].velocity) << i;
        }
    }
}

// Moves keep their place in the list among the notes at their instant; releases still come first.
TEST(NoteList, MovesJoinTheNotesInTheOrderOfTheList) {
    struct Move {
        double seconds;
        EventKind kind;
        int note, number, value;  // note: the note-on's velocity in value, 0 a release
    };
    const EventKind N = EventKind::kNote, B = EventKind::kBend, C = EventKind::kController, P = EventKind::kParam;
    const char* text = "60:0:1,param:0:32:40000,bend:0.5:-8192,cc:0.5:wheel:16383,bend:0.5:8191,"
                       "cc:1:aftertouch:0,62:1:1:90,param:1:425:65535";
    // Bends are written as -8192..8191 but arrive shifted up by 8192, so -8192 becomes 0 and 8191
    // becomes 16383. At 0.5 s both bends stay on their own side of the wheel move. At 1 s the
    // release of 60 comes first, then aftertouch, note 62 and the parameter as listed.
    const std::vector<Move> expected = {
        {0, N, 60, 0, 100}, {0, P, 0, 32, 40000}, {0.5, B, 0, 0, 0}, {0.5, C, 0, kModWheel, 16383},
        {0.5, B, 0, 0, 16383}, {1, N, 60, 0, 0}, {1, C, 0, kAftertouch, 0}, {1, N, 62, 0, 90},
        {1, P, 0, 425, 65535}, {2, N, 62, 0, 0},
    };
    Result<std::vector<NoteEvent>> r = parse_note_list(text);
    ASSERT_TRUE(r) << r.message();
    ASSERT_EQ(r->size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const NoteEvent& e = (*r)[i];
        const Move& m = expected[i];
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(e.seconds, m.seconds);
        EXPECT_EQ(e.kind, m.kind);
        // The kind decides which fields carry meaning: note and velocity for a note, number and
        // value for a move. A bend has no number to give and is expected to hold 0 there.
        if (m.kind == N) {
            EXPECT_EQ(e.note, m.note);
            EXPECT_EQ(e.velocity, m.value);
        } else {
            EXPECT_EQ(e.number, m.number);
            EXPECT_EQ(e.value, m.value);
        }
    }
}

TEST(NoteList, BadListsNameTheNoteAndTheProblem) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The number in a message counts entries of every kind, so a bend after one note is bend 2,
    // and an empty entry counts as a note. Near 2.9e18 neighbouring doubles are 512 apart, so
    // adding a length of 2 leaves the start unchanged; 1e308 + 1e308 overflows to infinity.
    const Case cases[] = {
        {"", "note 1 \"\": expected note:start:length"},
        {"60:0", "expected note:start:length"},
        {"60:0:1:100:5", "expected note:start:length"},
        {"60:0:1,,64:0:1", "note 2"},
        {"128:0:1", "note number"},
        {"-1:0:1", "note number"},
        {"C4:0:1", "note number"},
        {"60:-1:1", "start"},
        {"60:x:1", "start"},
        {"60:0:0", "length"},
        {"60:0:inf", "length"},
        // Ends that a double cannot tell from the start, or cannot hold.
        {"60:2910849811632852538:2", "the note must end at a later time than it starts"},
        {"60:1e308:1e308", "the note must end at a later time than it starts"},
        {"60:0:1:0", "velocity"},
        {"60:0:1:128", "velocity"},
        {"60:0:1,64:0:1:loud", "note 2 \"64:0:1:loud\": the velocity"},
        {"60:0:1,bend:1", "bend 2 \"bend:1\": expected bend:time:value"},
        {"bend:1:0:0", "expected bend:time:value"},
        {"bend:-1:0", "bend 1 \"bend:-1:0\": the time"},
        {"bend:x:0", "the time"},
        {"bend:0:8192", "the bend must be a whole number -8192..8191"},
        {"bend:0:-8193", "the bend"},
        {"bend:0:0.5", "the bend"},
        {"cc:0:wheel", "cc 1 \"cc:0:wheel\": expected cc:time:controller:value"},
        {"cc:0:breath:5", "the controller must be wheel or aftertouch"},
        {"cc:0:wheel:16384", "the controller value must be a whole number 0..16383"},
        {"cc:0:aftertouch:-1", "the controller value"},
        {"param:0:32", "param 1 \"param:0:32\": expected param:time:number:knob"},
        {"param:0:-1:5", "the parameter must be a whole number"},
        {"param:0:CUTOFF:5", "the parameter"},
        {"param:0:32:65536", "the knob value must be a whole number 0..65535"},
        {"60:0:1,param:inf:32:0", "param 2 \"param:inf:32:0\": the time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Result<std::vector<NoteEvent>> r = parse_note_list(c.text);
        // An accepted list ends the test here, since only a refused one has a message to search.
        ASSERT_FALSE(r);
        EXPECT_NE(r.message().find(c.message), std::string::npos) << r.message();
    }
}

}  // namespace
