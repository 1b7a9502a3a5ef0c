// The lanes bytes: their layout, round trips, and damaged or impossible strings.
#include <climits>

#include "seq_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The tempo goes low byte first: header(0, 300) is 1, 44, 1, 0, since 300 = 256 + 44. The lane
// count is not compared with what gets appended, so a case can promise more lanes than it holds.
Bytes header(int lanes, int bpm = 120) { return {1, uint8_t(bpm), uint8_t(bpm >> 8), uint8_t(lanes)}; }

class LanesBytes : public Lanes {
public:
    static Bytes encoded_lanes() { return take(sw_seq_encode()); }
    static int32_t decode(const Bytes& b) { return sw_seq_decode(put(b)); }
    // The plain tempo is in hundredths of a BPM: 17300 reads as 173.
    static int32_t bpm() { return sw_get_plain(TEMPO) / 100; }
};

TEST_F(LanesBytes, ANoteLaneEncodesAsItsBytesSay) {
    EXPECT_EQ(sw_seq_encode(), 0) << "no points, no bytes";
    sw_seq_set(0, A_POS);
    EXPECT_EQ(sw_seq_encode(), 0) << "a lane without points has no record";
    sw_seq_set(2, kNotes);
    add_all(2, {{0, note(60, 96)}});
    // After the header come lane 2, parameter byte 0 with 0x40 for notes, one point, tick delta 0
    // and the value. note(60, 96) is 60 + 128 * 32 = 4156; as a signed delta it is doubled to 8312
    // and sent low seven bits first: 0x78 with the continue bit is 0xF8, then 0x40.
    EXPECT_EQ(encoded_lanes(), (Bytes{1, 120, 0, 1, 2, 0, 0x40, 1, 0, 0xF8, 0x40}));
}

TEST_F(LanesBytes, LanesComeBackFromTheirBytes) {
    sw_set_plain(TEMPO, 17300);
    sw_seq_set(1, L1_PTY);  // an id past 255 travels escaped
    // The values swing by +65535 and then -65535, the widest deltas there can be, and the step
    // from tick 6 to 300 needs two bytes.
    add_all(1, {{0, 65535}, {5, 0}, {6, 40000}, {300, 39999}});
    sw_seq_set(3, A_WARP);  // stepped
    add_all(3, {{100, 2000}});
    sw_seq_set(6, A_POS);
    ASSERT_EQ(sw_seq_set_bars(6, 128), 1);
    // Tick 49151 is the last of 128 bars: 128 * 384 - 1.
    add_all(6, {{0, 1}, {49151, 65000}});
    sw_seq_set(7, kNotes);
    // 127 + 128 * 511 = 65535, the largest value a packed note can have.
    add_all(7, {{383, note(127, 1533)}});
    const Bytes bytes = encoded_lanes();
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 9), (Bytes{1, 173, 0, 4, 1, 255, 1, 0, 4})) << "lane 1's head";
    const Points p1 = points(1), p3 = points(3), p6 = points(6), p7 = points(7);

    // A fresh engine, so that what is compared below can only have come from the bytes.
    sw_init();
    ASSERT_EQ(decode(bytes), 0);
    EXPECT_EQ(bpm(), 173);
    EXPECT_EQ(sw_seq_param(1), L1_PTY);
    EXPECT_EQ(sw_seq_param(3), A_WARP);
    EXPECT_EQ(sw_seq_param(6), A_POS);
    EXPECT_EQ(sw_seq_param(7), kNotes);
    EXPECT_EQ(sw_seq_bars(6), 128);
    EXPECT_EQ(points(1), p1);
    EXPECT_EQ(points(3), p3);
    EXPECT_EQ(points(6), p6);
    EXPECT_EQ(points(7), p7);
    EXPECT_EQ(sw_seq_value(3, 250 * 256), 2000) << "the stepped flag travels";
    EXPECT_EQ(encoded_lanes(), bytes);
}

TEST_F(LanesBytes, LanesReadInAnyOrderFillThePoolInLaneOrder) {
    // Both deltas count from the point before: lane 2's pairs 1, 2 and 1, 2 give (1, 1) and (2,
    // 2), and lane 5's 10, 8 gives (10, 4).
    const Bytes b = header(2) + Bytes{5, A_POS, 0, 1, 10, 8} + Bytes{2, A_LEVEL, 0, 2, 1, 2, 1, 2};
    ASSERT_EQ(decode(b), 0);
    EXPECT_EQ(points(5), (Points{{10, 4}}));
    EXPECT_EQ(points(2), (Points{{1, 1}, {2, 2}}));
    EXPECT_EQ(sw_seq_points(5), sw_seq_points(2) + 4);
}

// A lane already there, and the tempo, before each damaged string.
class DamagedLanesBytes : public LanesBytes {
public:
    void SetUp() override {
        LanesBytes::SetUp();
        sw_set_plain(TEMPO, 9900);
        sw_seq_set(5, A_POS);
        add_all(5, {{7, 700}, {70, 7000}});
    }
    // Looks at the seven empty lanes too, since a lane read before the damage was met would show
    // up there.
    void expect_untouched(const char* what) {
        EXPECT_EQ(bpm(), 99) << what;
        EXPECT_EQ(sw_seq_param(5), A_POS) << what;
        EXPECT_EQ(points(5), (Points{{7, 700}, {70, 7000}})) << what;
        for (int l : {0, 1, 2, 3, 4, 6, 7}) EXPECT_EQ(sw_seq_param(l), -1) << what;
    }
};

TEST_F(DamagedLanesBytes, DamageLeavesTheLanesAndTheTempoAsTheyWere) {
    const Bytes lane0 = {0, A_POS, 0, 1, 0, 2};
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // The overlong numbers are chosen to look harmless if cut to 32 bits or read without a length
    // limit: 0x81, 0x80, 0x80, 0x80, 0x10 is 2^32 + 1 and would pass for 1, and the six-byte count
    // spells a plain 1. 0x80, 0x03 is tick 384, one past a one-bar loop; 0x80, 0x80, 0x08 is
    // 131072, a delta of +65536.
    const Case cases[] = {
        {"nothing", {}},
        {"another format", Bytes{2, 120, 0, 1} + lane0},
        {"a header cut short", {1, 120, 0}},
        {"more lanes promised than held", header(2) + lane0},
        {"a lane head cut short", header(1) + Bytes{0, A_POS, 0}},
        {"a point cut short", header(1) + Bytes{0, A_POS, 0, 2, 0, 2, 5}},
        {"a count of six bytes", header(1) + Bytes{0, A_POS, 0, 0x81, 0x80, 0x80, 0x80, 0x80, 0x00, 0, 2}},
        {"a count beyond 32 bits", header(1) + Bytes{0, A_POS, 0, 0x81, 0x80, 0x80, 0x80, 0x10, 0, 2}},
        {"a tick delta beyond 32 bits", header(1) + Bytes{0, A_POS, 0, 1, 0xff, 0xff, 0xff, 0xff, 0x1f, 2}},
        {"a tick delta of six bytes", header(1) + Bytes{0, A_POS, 0, 1, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00, 2}},
        {"two points at one tick", header(1) + Bytes{0, A_POS, 0, 2, 5, 2, 0, 2}},
        {"a tick past the loop", header(1) + Bytes{0, A_POS, 0, 1, 0x80, 0x03, 2}},
        {"a negative value", header(1) + Bytes{0, A_POS, 0, 1, 0, 1}},
        {"a value past 65535", header(1) + Bytes{0, A_POS, 0, 1, 0, 0x80, 0x80, 0x08}},
        {"damage after a good lane", header(2) + lane0 + Bytes{1, A_POS, 0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c.bytes), -1) << c.what;
        expect_untouched(c.what);
    }
    const Bytes good = header(1) + lane0;
    // The buffer holds a good string, so only the count can be the reason for a refusal.
    put(good);
    for (int32_t n : {-1, INT_MIN, 8193, INT_MAX}) {
        EXPECT_EQ(sw_seq_decode(n), -1) << n << " bytes";
        expect_untouched("a count outside the exchange buffer");
    }
}

TEST_F(DamagedLanesBytes, ImpossibleLanesEndTheStringAndKeepWhatWasRead) {
    const Bytes lane0 = {0, A_POS, 0, 1, 0, 2};
    struct Case {
        const char* what;
        Bytes bytes;
        bool lane0_kept;
    };
    // Unlike damage, these return 0 and replace the old lanes and tempo. Lane 9 ends the reading,
    // so the lane0 after it is lost, while A_TABLE is only skipped and the lane0 after it still
    // arrives. The bars byte is a power of two (8 means 256), and 0x80, 0x0c asks for 1536 points
    // when lane 0 already has one of the 1536.
    const Case cases[] = {
        {"no lanes", header(0), false},
        {"parameter 425 second", header(2) + lane0 + Bytes{1, 255, 170, 0, 1, 0, 2}, true},
        {"lane 8 second", header(2) + lane0 + Bytes{8, A_POS, 0, 1, 0, 2}, true},
        {"a lane twice", header(2) + lane0 + Bytes{0, A_LEVEL, 0, 1, 0, 2}, true},
        {"256 bars", header(2) + lane0 + Bytes{1, A_POS, 8, 1, 0, 2}, true},
        {"more points than the pool holds", header(2) + lane0 + Bytes{1, A_POS, 7, 0x80, 0x0c}, true},
        {"a lane of a parameter no lane may have", header(2) + Bytes{1, A_TABLE, 0, 1, 0, 2} + lane0, true},
        {"impossible first", header(2) + Bytes{9, A_POS, 0, 1, 0, 2} + lane0, false},
    };
    for (const Case& c : cases) {
        // Each decode replaces the lanes and the tempo, so every case needs the old ones put back
        // first.
        SetUp();
        EXPECT_EQ(decode(c.bytes), 0) << c.what;
        EXPECT_EQ(bpm(), 120) << c.what;
        EXPECT_EQ(sw_seq_param(0), c.lane0_kept ? A_POS : -1) << c.what;
        EXPECT_EQ(points(0), c.lane0_kept ? (Points{{0, 1}}) : Points{}) << c.what;
        for (int l = 1; l < 8; ++l) EXPECT_EQ(sw_seq_param(l), -1) << c.what << ", lane " << l;
        EXPECT_EQ(sw_seq_free(), 1536 - (c.lane0_kept ? 1 : 0)) << c.what;
    }
}

TEST_F(DamagedLanesBytes, ATempoOutsideItsRangeIsIgnored) {
    for (int tempo : {19, 301, 0, 65535}) {
        ASSERT_EQ(decode(header(0, tempo)), 0) << tempo;
        EXPECT_EQ(bpm(), 99) << tempo;
    }
    // Last, because an accepted tempo replaces the 99 that the loop above compares with.
    ASSERT_EQ(decode(header(0, 300)), 0);
    EXPECT_EQ(bpm(), 300);
}

}  // namespace
