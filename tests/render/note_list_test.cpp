// Note lists of the command line: what they play and the lists that are refused.
#include <gtest/gtest.h>

#include <string>

#include "note_list.h"

namespace {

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
        ASSERT_EQ(r->size(), c.events.size());
        for (size_t i = 0; i < c.events.size(); ++i) {
            EXPECT_DOUBLE_EQ((*r)[i].seconds, c.events[i].seconds) << i;
            EXPECT_EQ((*r)[i].note, c.events[i].note) << i;
            EXPECT_EQ((*r)[i].velocity, c.events[i].velocity) << i;
        }
    }
}

TEST(NoteList, BadListsNameTheNoteAndTheProblem) {
    struct Case {
        const char* text;
        const char* message;
    };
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Result<std::vector<NoteEvent>> r = parse_note_list(c.text);
        ASSERT_FALSE(r);
        EXPECT_NE(r.message().find(c.message), std::string::npos) << r.message();
    }
}

}  // namespace
