// Sequencer lanes through the C interface: the shared pool, editing, lengths and lane values.
#include <climits>

#include "seq_fixture.h"

namespace {

// Points are added out of order, and lane 2 before lane 0, so both the order by tick inside a lane
// and the order of lanes in the pool have to come from the insertion itself.
TEST_F(Lanes, LanesKeepTheirPointsSortedAndContiguousInOnePool) {
    sw_seq_set(0, A_POS);
    sw_seq_set(2, kNotes);
    add_all(2, {{200, note(60, 24)}, {10, note(62, 12)}});
    add_all(0, {{300, 5}, {0, 7}, {150, 9}});
    EXPECT_EQ(points(0), (Points{{0, 7}, {150, 9}, {300, 5}}));
    EXPECT_EQ(points(2), (Points{{10, note(62, 12)}, {200, note(60, 24)}}));
    // The pointers count uint16_t values, two to a point, hence 2 * 3 for lane 0's three points.
    EXPECT_EQ(sw_seq_points(2), sw_seq_points(0) + 2 * 3) << "lane 2's points follow lane 0's";
    EXPECT_EQ(sw_seq_free(), 1536 - 5);
    const uint32_t version = sw_seq_version();
    sw_seq_value(0, 0);
    sw_seq_encode();
    EXPECT_EQ(sw_seq_version(), version) << "reading changes nothing";
    // The result is the point's index after sorting: tick 150 stands behind tick 0, so 1.
    EXPECT_EQ(sw_seq_add(0, 150, 1234), 1) << "a point at a taken tick gets the new value";
    EXPECT_NE(sw_seq_version(), version);
    EXPECT_EQ(points(0)[1], (std::pair<int, int>{150, 1234}));
    EXPECT_EQ(sw_seq_free(), 1536 - 5);
    EXPECT_EQ(sw_seq_param(0), A_POS);
    EXPECT_EQ(sw_seq_param(2), kNotes);
    EXPECT_EQ(sw_seq_param(1), -1);
}

// An accepted add returns the point's index, so 0 is a success and only -1 a refusal. Ticks and
// lanes out of range are refused, while values out of range are clamped to 0..65535.
TEST_F(Lanes, AddRefusesWhatALaneCannotHoldAndClampsValues) {
    EXPECT_EQ(sw_seq_add(0, 0, 1), -1) << "an empty lane";
    sw_seq_set(0, A_POS);
    EXPECT_EQ(sw_seq_add(0, -1, 1), -1);
    EXPECT_EQ(sw_seq_add(0, kBar, 1), -1) << "past a one-bar loop";
    EXPECT_EQ(sw_seq_add(8, 0, 1), -1);
    EXPECT_EQ(sw_seq_add(-1, 0, 1), -1);
    EXPECT_EQ(sw_seq_add(0, 10, -5), 0);
    EXPECT_EQ(sw_seq_add(0, 20, 70000), 1);
    EXPECT_EQ(points(0), (Points{{10, 0}, {20, 65535}}));
    sw_seq_point_set(0, 0, INT_MAX);
    sw_seq_point_set(0, 1, INT_MIN);
    sw_seq_point_set(0, 2, 5);  // no such point
    EXPECT_EQ(points(0), (Points{{10, 65535}, {20, 0}}));
    EXPECT_EQ(sw_seq_points(8), nullptr);
    EXPECT_EQ(sw_seq_points(-1), nullptr);
}

TEST_F(Lanes, AFullPoolRefusesPointsAndLongerLanes) {
    sw_seq_set(0, A_POS);
    sw_seq_set(1, A_LEVEL);
    ASSERT_EQ(sw_seq_set_bars(0, 8), 1);
    // Ticks 0 to 1534 need the eight bars set above (3072 ticks) and leave exactly one free place
    // in the pool for lane 1.
    for (int i = 0; i < 1535; ++i) ASSERT_GE(sw_seq_add(0, i, i), 0);
    ASSERT_EQ(sw_seq_add(1, 5, 5), 0);
    EXPECT_EQ(sw_seq_free(), 0);
    EXPECT_EQ(sw_seq_add(1, 6, 5), -1);
    EXPECT_EQ(sw_seq_add(1, 5, 9), 0) << "a taken tick still takes a new value";
    uint32_t version = sw_seq_version();
    // Two bars would repeat the point at tick 5 at 389, and there is no place for it. The lane
    // keeps its one bar and its point, yet the version still moves on, so a new version does not
    // prove that the points differ.
    EXPECT_EQ(sw_seq_set_bars(1, 2), 0);
    EXPECT_EQ(sw_seq_bars(1), 1);
    EXPECT_EQ(points(1), (Points{{5, 9}}));
    EXPECT_NE(sw_seq_version(), version);
}

TEST_F(Lanes, MoveKeepsAPointBetweenItsNeighbours) {
    sw_seq_set(0, A_POS);
    add_all(0, {{10, 1}, {50, 2}, {90, 3}});
    struct Case {
        int index, delta, tick;
    };
    // A point stops one tick short of its neighbours, and the outer ones stop at 0 and at the
    // loop's last tick: 50 can go from 11 to 89. The INT_MIN and INT_MAX deltas would overflow if
    // added to the tick in 32 bits before clamping.
    for (Case c : {Case{1, 5, 55}, Case{1, INT_MIN, 11}, Case{1, INT_MAX, 89}, Case{0, INT_MIN, 0},
                   Case{2, INT_MAX, kBar - 1}, Case{2, -1000, 51}}) {
        EXPECT_EQ(sw_seq_move(0, c.index, c.delta), c.tick) << c.index << " by " << c.delta;
        EXPECT_EQ(points(0)[size_t(c.index)].first, c.tick);
        // The points start at index * 40 + 10, so after point 1 went to 11 the way back is 50 - 11
        // = 39. Each case relies on its neighbours being home again.
        sw_seq_move(0, c.index, c.index * 40 + 10 - c.tick);  // back where it was
    }
    // 0 is also a tick a point can have, so the comparison of the points below is what shows that
    // nothing moved.
    EXPECT_EQ(sw_seq_move(0, 3, 5), 0) << "no such point";
    EXPECT_EQ(sw_seq_move(0, -1, 5), 0);
    EXPECT_EQ(points(0), (Points{{10, 1}, {50, 2}, {90, 3}}));
}

TEST_F(Lanes, DeletingTheLastPointEmptiesTheLaneAndClearKeepsItsBars) {
    sw_seq_set(3, A_POS);
    add_all(3, {{10, 1}, {20, 2}});
    sw_seq_delete(3, 5);
    sw_seq_delete(3, -1);
    EXPECT_EQ(sw_seq_count(3), 2);
    sw_seq_delete(3, 0);
    EXPECT_EQ(sw_seq_param(3), A_POS);
    // Index 0 again: the point at 20 moved down when the one at 10 went.
    sw_seq_delete(3, 0);
    EXPECT_EQ(sw_seq_param(3), -1);
    sw_seq_set(3, A_POS);
    sw_seq_set_bars(3, 4);
    // Tick 1000 fits only because the lane now has four bars, 1536 ticks.
    add_all(3, {{1000, 1}});
    sw_seq_clear(3);
    EXPECT_EQ(sw_seq_param(3), -1);
    EXPECT_EQ(sw_seq_count(3), 0);
    EXPECT_EQ(sw_seq_bars(3), 4);
}

TEST_F(Lanes, OnlyLaneableParametersAndNotesMakeLanes) {
    // The casts give the braced list one element type, which a range-for needs; 0x7ffe lies just
    // below kNotes.
    for (int32_t p : {int32_t(A_TABLE), int32_t(MONO), int32_t(TEMPO), 425, -1, 0x7ffe, INT_MIN}) {
        sw_seq_set(0, p);
        EXPECT_EQ(sw_seq_param(0), -1) << p;
    }
    sw_seq_set(0, A_POS);
    add_all(0, {{10, 1}});
    sw_seq_set(0, kNotes);
    EXPECT_EQ(sw_seq_param(0), kNotes);
    EXPECT_EQ(sw_seq_count(0), 0) << "setting a lane clears it first";
}

TEST_F(Lanes, LongerLanesRepeatTheirPatternAndShorterOnesLoseTheirEnd) {
    sw_seq_set(0, A_POS);
    add_all(0, {{0, 100}, {200, 300}});
    // Lengths are powers of two, so 3 becomes 4, and the one-bar pattern is copied at 384, 768 and
    // 1152: 200 returns as 584, 968 and 1352.
    ASSERT_EQ(sw_seq_set_bars(0, 3), 1);
    EXPECT_EQ(sw_seq_bars(0), 4);
    EXPECT_EQ(points(0), (Points{{0, 100}, {200, 300}, {384, 100}, {584, 300}, {768, 100}, {968, 300},
                                 {1152, 100}, {1352, 300}}));
    // Tick 500 lies in the second bar, so it goes with the copies when the lane shrinks to one
    // bar.
    add_all(0, {{500, 7}});
    ASSERT_EQ(sw_seq_set_bars(0, 1), 1);
    EXPECT_EQ(points(0), (Points{{0, 100}, {200, 300}}));
    for (auto [asked, bars] : {std::pair{0, 1}, {-5, 1}, {INT_MIN, 1}, {129, 128}, {INT_MAX, 128}, {64, 64}}) {
        sw_seq_clear(1);
        ASSERT_EQ(sw_seq_set_bars(1, asked), 1) << asked;
        EXPECT_EQ(sw_seq_bars(1), bars) << asked;
    }
}

TEST_F(Lanes, RampsRunAcrossTheLoopEndAndStepsHoldUntilTheNextPoint) {
    sw_seq_set(0, A_POS);
    add_all(0, {{0, 0}, {192, 38400}});
    struct Case {
        int32_t position, value;
    };
    // The ramp climbs 200 a tick to 192 and falls 200 a tick back to the first point at 384, so
    // 288 gives 38400 - 96 * 200 = 19200. Position -1 is 1/256 tick before the loop start, where
    // 200 / 256 rounds to 1. INT_MIN is -8388608 ticks, which is tick 256 of its loop: 38400 - 64
    // * 200 = 25600.
    for (Case c : {Case{96 * 256, 19200}, Case{288 * 256, 19200}, Case{192 * 256, 38400}, Case{383 * 256, 200},
                   Case{96 * 256 + 128, 19300}, Case{(kBar + 96) * 256, 19200}, Case{-96 * 256, 19200},
                   Case{-1, 1}, Case{INT_MIN, 25600}})  // INT_MIN lies at tick 256 of its loop
        EXPECT_EQ(sw_seq_value(0, c.position), c.value) << c.position;

    sw_seq_set(1, A_WARP);  // a list: its lane holds steps
    add_all(1, {{100, 1000}, {300, 5000}});
    // Before the first point the lane still holds the last one's value from the loop before, so
    // tick 99 reads 5000.
    for (Case c : {Case{99 * 256, 5000}, Case{100 * 256, 1000}, Case{299 * 256 + 255, 1000}, Case{300 * 256, 5000}})
        EXPECT_EQ(sw_seq_value(1, c.position), c.value) << c.position;

    sw_seq_set(2, A_POS);
    add_all(2, {{77, 4321}});
    for (int32_t position : {0, 77 * 256, 383 * 256, -5})
        EXPECT_EQ(sw_seq_value(2, position), 4321) << "one point holds everywhere";
    EXPECT_EQ(sw_seq_value(3, 0), 0);
    EXPECT_EQ(sw_seq_value(9, 0), 0);
}

TEST_F(Lanes, NoteLanesDrawEachNoteAtItsHeightWhileItLasts) {
    sw_seq_set(0, kNotes);
    add_all(0, {{0, note(60, 48)}, {192, note(72, 24)}, {360, note(66, 48)}});
    struct Case {
        int32_t tick, height;
    };
    // The lane's lowest note is drawn at 12000 and its highest at 65535, the others in proportion:
    // 66 is 6 of the 12 semitones above 60, which gives 38767.
    const int32_t h66 = 12000 + 6 * 53535 / 12;
    for (Case c : {Case{0, 12000}, Case{47, 12000}, Case{48, 0}, Case{191, 0}, Case{192, 65535}, Case{215, 65535},
                   Case{216, 0}, Case{359, 0}, Case{360, h66}, Case{383, h66}, Case{kBar + 192, 65535}})
        EXPECT_EQ(sw_seq_value(0, c.tick * 256), c.height) << c.tick;
    sw_seq_set(1, kNotes);
    add_all(1, {{10, note(50, 3)}});
    // The lowest and highest note are the same here, so there is no span to scale by and the
    // height is fixed.
    EXPECT_EQ(sw_seq_value(1, 10 * 256), 40000) << "a lane of one note number";
    EXPECT_EQ(sw_seq_value(1, 13 * 256), 0);
    sw_seq_set(2, kNotes);
    add_all(2, {{360, note(40, 48)}});
    // 360 + 48 - 384 = 24: the note covers ticks 0 to 23 of the next loop and is silent from 24
    // on.
    EXPECT_EQ(sw_seq_value(2, 10 * 256), 40000) << "a note sounds on across the loop's end";
    EXPECT_EQ(sw_seq_value(2, 23 * 256), 40000);
    EXPECT_EQ(sw_seq_value(2, 24 * 256), 0);
}

}  // namespace
