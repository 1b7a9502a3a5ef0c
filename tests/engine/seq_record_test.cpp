// Recording into lanes: knob touches reduced to a few points with anchors, keys placed on the
// sixteenth grid and spread over lanes, and thinning.
#include <climits>

#include "seq_fixture.h"

namespace {

class Recording : public Lanes {
public:
    // Recording also starts the transport, so the tests only have to place it.
    void SetUp() override {
        Lanes::SetUp();
        sw_seq_record(1);
    }
    // Holds the knob of p over the ticks from..to (one poll a tick, 1 ms apart) at knob(tick),
    // then lets it rest until the touch ends.
    template <typename Knob>
    void hold(int32_t p, int64_t from, int64_t to, Knob knob) {
        // The knob is set before the touch because sw_seq_touch gets no value and has to find it
        // at the knob.
        for (int64_t t = from; t <= to; ++t) {
            at_tick(t);
            sw_set_value(p, knob(t));
            ASSERT_EQ(sw_seq_touch(p, now), 1);
            sw_seq_poll(now++);
        }
        // 400 ms is longer than the 350 ms a touch is held, so this poll ends it. The transport
        // stays at the last tick meanwhile, and the recorded span ends there.
        now += 400;
        sw_seq_poll(now++);
    }
    void keys(int64_t tick, std::vector<int> notes, bool down) {
        at_tick(tick);
        for (int n : notes) sw_seq_key(n, down);
    }
    int32_t now = 5000;
};

TEST_F(Recording, ASweepOverAnEmptyLaneKeepsItsEndsAndAnAnchor) {
    hold(A_POS, 48, 240, [](int64_t t) { return int32_t(100 * (t - 48)); });
    EXPECT_EQ(sw_seq_param(0), A_POS) << "the preferred lane";
    // The sweep is a straight line, so nothing between 48 and 240 is kept. An empty lane has no
    // old curve to return to, so the anchor at 47 repeats the last value: the lane stays at 19200
    // round the loop's end and drops to 0 only at 48.
    EXPECT_EQ(points(0), (Points{{47, 19200}, {48, 0}, {240, 19200}}));
}

TEST_F(Recording, TheReducerKeepsACornerAndEveryPointStaysNearTheSamples) {
    // Up 300 a tick to 30000 at tick 150, then down 200 a tick to 10000 at 250. Ends, corner and
    // anchor make the four points that are the least to expect.
    auto tent = [](int64_t t) { return int32_t(t < 150 ? 300 * (t - 50) : 30000 - 200 * (t - 150)); };
    hold(A_POS, 50, 250, tent);
    Points p = points(0);
    ASSERT_GE(p.size(), 4u);
    EXPECT_LE(p.size(), 6u) << "a tent needs a handful of points";
    // 197 is about 0.3 percent of the full range of 65535.
    for (int64_t t = 50; t <= 250; ++t) EXPECT_NEAR(sw_seq_value(0, int32_t(t * 256)), tent(t), 197) << t;
}

TEST_F(Recording, ASteppedParameterRecordsAPointAtEachChange) {
    // 28 choices lie 27 steps apart, so choice 5 is 5 * 65535 / 27 = 12136.
    const int32_t step5 = 5 * 65535 / 27;  // A_WARP: 28 choices
    hold(A_WARP, 50, 149, [&](int64_t t) { return t < 100 ? 0 : step5; });
    // The touch lasts until 149 but adds no point there, since the value has not changed since
    // 100. The anchor at 49 again holds the last value up to the start.
    EXPECT_EQ(points(0), (Points{{49, step5}, {50, 0}, {100, step5}}));
    EXPECT_EQ(sw_seq_value(0, 99 * 256 + 255), 0) << "a stepped lane holds each value up to the next point";
}

TEST_F(Recording, ATouchOverACurveKeepsTheCurveOutsideTheTouchedSpan) {
    sw_seq_set(0, A_POS);
    add_all(0, {{0, 10000}, {100, 20000}, {200, 30000}, {300, 40000}});
    hold(A_POS, 120, 180, [](int64_t) { return 5000; });
    // The old curve rises 100 a tick between 100 and 200. Its values one tick outside the touch,
    // 21900 at 119 and 28100 at 181, become points, so that the ramps to 5000 take one tick and
    // the rest keeps its shape.
    EXPECT_EQ(points(0), (Points{{0, 10000}, {100, 20000}, {119, 21900}, {120, 5000}, {180, 5000},
                                 {181, 28100}, {200, 30000}, {300, 40000}}));
}

TEST_F(Recording, ATouchOfAWholeLoopEndsByItselfWithoutAnchors) {
    sw_seq_set(0, A_POS);
    add_all(0, {{10, 60000}, {300, 50000}});
    at_tick(48);
    sw_set_value(A_POS, 0);
    sw_seq_touch(A_POS, now);
    for (int64_t t = 48; t < 48 + kBar; ++t) {  // the poll at 48 + 383 ends the touch
        at_tick(t);
        sw_set_value(A_POS, int32_t(100 * (t - 48)));
        sw_seq_touch(A_POS, now);
        sw_seq_poll(now++);
    }
    // The touch covered the whole loop, so the old points at 10 and 300 are gone and there is no
    // untouched curve to anchor. The last sample kept is from tick 430, which is 46 in the loop,
    // with 100 * 382 = 38200.
    EXPECT_EQ(points(0), (Points{{46, 38200}, {48, 0}}));
    EXPECT_EQ(sw_seq_touch(A_POS, now), 1);  // a knob still turning begins a new touch
    sw_seq_poll(now++);
    EXPECT_EQ(points(0), (Points{{46, 38200}, {48, 0}}));
}

TEST_F(Recording, TouchesTakeThePreferredOrTheFirstEmptyLane) {
    sw_seq_record(0);
    // The result is 0 only when a lane is wanted and none is free; a touch that needs no lane
    // returns 1 as well.
    EXPECT_EQ(sw_seq_touch(A_POS, 10), 1);
    EXPECT_EQ(sw_seq_param(0), -1) << "not recording: nothing is taken";
    sw_seq_record(1);
    EXPECT_EQ(sw_seq_touch(A_TABLE, 10), 1);
    EXPECT_EQ(sw_seq_touch(-1, 10), 1);
    EXPECT_EQ(sw_seq_touch(kNotes, 10), 1);
    for (int l = 0; l < 8; ++l) EXPECT_EQ(sw_seq_param(l), -1) << "no lane for a parameter no lane may have";
    sw_seq_prefer(5);
    EXPECT_EQ(sw_seq_touch(A_POS, 10), 1);
    EXPECT_EQ(sw_seq_param(5), A_POS);
    sw_seq_prefer(9);  // back to lane 0
    EXPECT_EQ(sw_seq_touch(A_LEVEL, 10), 1);
    EXPECT_EQ(sw_seq_param(0), A_LEVEL);
    // Lanes 5 and 0 are taken, so these six fill the rest, and B_POS below finds none.
    for (int32_t p : {A_AMT, A_DETUNE, A_BLEND, A_WIDTH, RES, A_FINE}) EXPECT_EQ(sw_seq_touch(p, 10), 1) << p;
    EXPECT_EQ(sw_seq_touch(B_POS, 10), 0) << "every lane taken";
    EXPECT_EQ(sw_seq_touch(A_POS, 10), 1) << "a parameter with a lane";
}

// Starts go to the nearest multiple of 24: 10 to 0, 130 to 120, 200 to 192. Chord keys that land
// on the same tick go to separate lanes, but 65 comes later and shares lane 0 with 62, which is
// still held. It ends 62 there: 75 ticks from 120 reach 195, one 3-tick unit past 65's start,
// although 62 is let go only at 260.
TEST_F(Recording, KeysLandOnTheGridSpreadChordsAndEndAtTheNextKey) {
    keys(10, {60, 64, 67}, true);
    keys(100, {60, 64, 67}, false);
    keys(130, {62}, true);
    keys(200, {65}, true);
    keys(260, {62, 65}, false);
    EXPECT_EQ(points(0), (Points{{0, note(60, 90)}, {120, note(62, 75)}, {192, note(65, 60)}}));
    EXPECT_EQ(points(1), (Points{{0, note(64, 90)}}));
    EXPECT_EQ(points(2), (Points{{0, note(67, 90)}}));
    for (int l : {0, 1, 2}) EXPECT_EQ(sw_seq_param(l), kNotes);
    EXPECT_EQ(sw_seq_param(3), -1);
}

TEST_F(Recording, NoteLengthsAreCutToTheLoopAndAtLeastOneUnit) {
    struct Case {
        int64_t held;
        int ticks;
    };
    int64_t tick = 0;
    // Lengths are rounded to the nearest 3 ticks, so 4 gives 3 and 5 gives 6. A key held for 0
    // ticks still gets one unit, and a long one stops at 381, a unit short of the 384 in the loop.
    for (Case c : {Case{0, 3}, Case{4, 3}, Case{5, 6}, Case{1000, 381}}) {
        sw_seq_clear(0);
        keys(tick, {70}, true);
        keys(tick + c.held, {70}, false);
        ASSERT_EQ(sw_seq_count(0), 1) << c.held;
        EXPECT_EQ(points(0)[0].second, note(70, c.ticks)) << "held " << c.held;
        // Well past the last release, which comes at most 1000 ticks after its press, so the
        // transport never goes back.
        tick += 2000;
    }
}

TEST_F(Recording, KeysAreRecordedOnlyWhileRecording) {
    sw_seq_record(0);
    keys(10, {60}, true);
    keys(50, {60}, false);
    for (int l = 0; l < 8; ++l) EXPECT_EQ(sw_seq_param(l), -1);
    sw_seq_record(1);
    // Note numbers run from 0 to 127; these lie on either side.
    keys(10, {200, -1}, true);
    for (int l = 0; l < 8; ++l) EXPECT_EQ(sw_seq_param(l), -1) << "no such note";
}

class Thinning : public Lanes {
public:
    // Sixteen points every 24 ticks on value = 100 x tick, with 500 added at tick 192.
    void SetUp() override {
        Lanes::SetUp();
        sw_seq_set(0, A_POS);
        for (int t = 0; t <= 360; t += 24) sw_seq_add(0, t, 100 * t + (t == 192 ? 500 : 0));
    }
    static std::vector<int> ticks(int32_t lane) {
        std::vector<int> out;
        for (auto [tick, value] : points(lane)) out.push_back(tick);
        return out;
    }
};

TEST_F(Thinning, KeepsThePointsBeyondTheTolerance) {
    struct Case {
        int32_t tolerance;
        std::vector<int> ticks;
    };
    // Tick 192 is 500 off the line, so 600 drops it and 400 keeps it. Its neighbours then matter
    // too: the line from 0 to 19700 at 192 passes tick 168 at about 17237, some 437 from its
    // 16800, and 216 is about 429 off on the other side. Negative tolerances act like 0.
    for (Case c : {Case{0, {0, 168, 192, 216, 360}}, Case{400, {0, 168, 192, 216, 360}}, Case{600, {0, 360}},
                   Case{-1, {0, 168, 192, 216, 360}}, Case{INT_MIN, {0, 168, 192, 216, 360}}}) {
        // Thinning removes points for good, so each case starts from a new set.
        SetUp();
        EXPECT_EQ(sw_seq_thin(c.tolerance), int32_t(c.ticks.size())) << c.tolerance;
        EXPECT_EQ(ticks(0), c.ticks) << c.tolerance;
    }
}

TEST_F(Thinning, AStraightLineKeepsItsEndsAndOtherLanesStay) {
    sw_seq_set(1, A_POS);
    for (int t = 10; t <= 300; t += 10) sw_seq_add(1, t, 3 * t);
    sw_seq_set(2, A_WARP);
    add_all(2, {{0, 1}, {10, 2}, {20, 3}});
    sw_seq_set(3, kNotes);
    add_all(3, {{0, note(60, 3)}, {10, note(60, 3)}, {20, note(60, 3)}});
    // The result counts the points left in all lanes. Even with the largest tolerance a lane keeps
    // its two ends, and lane 0 now loses its bump as well.
    EXPECT_EQ(sw_seq_thin(INT_MAX), 2 + 2 + 3 + 3);
    EXPECT_EQ(ticks(1), (std::vector<int>{10, 300}));
    EXPECT_EQ(ticks(2), (std::vector<int>{0, 10, 20})) << "steps are not thinned";
    EXPECT_EQ(ticks(3), (std::vector<int>{0, 10, 20})) << "notes are not thinned";
    // Lane 0 shrank to two points of two values each, so lane 1 has to move down to start right
    // behind them.
    EXPECT_EQ(sw_seq_points(1), sw_seq_points(0) + 2 * 2) << "the pool closes up";
}

}  // namespace
