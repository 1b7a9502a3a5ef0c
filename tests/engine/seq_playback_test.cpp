// Playing the lanes: knobs moved from the transport's position, the touch hold, note lanes, the
// click and the transport as the sequencer runs it.
#include <algorithm>
#include <cmath>

#include "seq_fixture.h"
#include "synth/synth.h"

namespace {

TEST_F(Lanes, ParameterLanesMoveTheirKnobOncePerPollTime) {
    sw_seq_set(0, A_POS);
    add_all(0, {{0, 0}, {192, 38400}});
    at_tick(96);
    EXPECT_EQ(sw_seq_poll(1001), 0) << "stopped";
    EXPECT_EQ(sw_value(A_POS), 0);
    sw_seq_play(1);
    // Starting to play puts the transport back to 0, so the position has to be set again.
    at_tick(96);
    clear_marks();
    const uint32_t published = synth_patches().publish_generation;
    EXPECT_EQ(sw_seq_poll(1002), 1);
    EXPECT_EQ(sw_value(A_POS), 19200);
    EXPECT_EQ(marked(), std::vector<int32_t>{A_POS});
    EXPECT_NE(synth_patches().publish_generation, published) << "a moved knob is published";
    at_tick(144);
    // The transport has moved on to 144, but polls are told apart by their time alone, so the knob
    // waits for 1003 to get its 144 * 200 = 28800.
    EXPECT_EQ(sw_seq_poll(1002), 0) << "a second poll in the same millisecond";
    EXPECT_EQ(sw_value(A_POS), 19200);
    EXPECT_EQ(sw_seq_poll(1003), 1);
    EXPECT_EQ(sw_value(A_POS), 28800);
    const uint32_t moved = synth_patches().publish_generation;
    EXPECT_EQ(sw_seq_poll(1004), 0) << "the value it last wrote";
    EXPECT_EQ(synth_patches().publish_generation, moved) << "nothing to publish";
    sw_set_value(A_POS, 5);
    // The point already has the value 38400. The edit still makes the lane forget what it last
    // wrote, and without that the 5 set by hand would stay.
    sw_seq_point_set(0, 1, 38400);  // an edit makes the lane write again
    EXPECT_EQ(sw_seq_poll(1005), 1);
    EXPECT_EQ(sw_value(A_POS), 28800);
}

TEST_F(Lanes, AKnobTouchedWithinTheHoldIsLeftToTheHand) {
    sw_seq_set(0, A_POS);
    add_all(0, {{0, 30000}});
    sw_seq_play(1);
    struct Case {
        uint32_t touched, polled;
        bool moves;
    };
    // The hold lasts 350 ms, the last one included. The last two cases cross the wrap of the
    // 32-bit clock: from 0xffffff00 to 0x4d is 256 + 77 = 333 ms, to 0x5f it is 351. The final
    // case must write 30000 although the third already did, so a touch also has to make the lane
    // forget its last value.
    for (Case c : {Case{1000, 1200, false}, Case{1000, 1350, false}, Case{1000, 1351, true},
                   Case{0xffffff00u, 0x4du, false}, Case{0xffffff00u, 0x5fu, true}}) {
        sw_set_value(A_POS, 7);
        EXPECT_EQ(sw_seq_touch(A_POS, int32_t(c.touched)), 1);
        EXPECT_EQ(sw_seq_poll(int32_t(c.polled)), c.moves ? 1 : 0) << c.touched << " " << c.polled;
        EXPECT_EQ(sw_value(A_POS), c.moves ? 30000 : 7);
    }
}

TEST_F(Lanes, NoteLanesPlayMonophonicallyAcrossTheLoopEnd) {
    sw_seq_set(0, kNotes);
    // 62 runs past the loop's end and is cut by 60 starting there; 64 lasts one tick.
    add_all(0, {{0, note(60, 96)}, {200, note(64, 3)}, {300, note(62, 150)}});
    sw_seq_play(1);
    struct Step {
        int64_t tick;
        std::vector<int> notes;
    };
    // A note is off at its end tick: 60 covers 0 to 95 and 64 covers 200 to 202. 62 would last to
    // 450, but 60 starts again at 384 and takes over. Tick 684 is 300 in the second loop.
    for (Step s : {Step{0, {60}}, Step{95, {60}}, Step{96, {}}, Step{200, {64}}, Step{203, {}}, Step{300, {62}},
                   Step{383, {62}}, Step{384, {60}}, Step{480, {}}, Step{684, {62}}}) {
        // The position is set anew for each step, since sounding() renders a frame and so moves
        // the transport.
        at_tick(s.tick);
        sw_seq_poll(int32_t(s.tick));
        EXPECT_EQ(sounding(), s.notes) << "tick " << s.tick;
    }
}

TEST_F(Lanes, ANoteThatRepeatsWhileSoundingIsLengthened) {
    sw_seq_set(0, kNotes);
    // 450 ticks in a loop of 384: the repeat at 384 comes while the note still sounds and moves
    // its end from 450 to 834, so 460 and 767 are both covered.
    add_all(0, {{0, note(60, 450)}});  // longer than its one-bar loop
    sw_seq_play(1);
    for (int64_t tick : {0, 384, 460, 767}) {  // 460: past the end of the first note
        at_tick(tick);
        sw_seq_poll(int32_t(1000 + tick));
        EXPECT_EQ(sounding(), std::vector<int>{60}) << "tick " << tick;
    }
    sw_seq_clear(0);
    EXPECT_EQ(sounding(), std::vector<int>{}) << "clearing the lane lets its note go";
}

TEST_F(Lanes, APollLongAfterTheLastPlaysTheLastNoteOfOneLoop) {
    sw_seq_set(0, kNotes);
    add_all(0, {{0, note(48, 300)}, {100, note(50, 300)}, {250, note(52, 300)}});
    sw_seq_play(1);
    at_tick(0);
    sw_seq_poll(1);
    EXPECT_EQ(sounding(), std::vector<int>{48});
    // Only the latest start counts, not the ten loops in between: 50 started at 100 and lasts 300
    // ticks, so it sounds at 120.
    at_tick(10 * kBar + 120);  // ten loops later: the last start passed is 50's at 120 - 20
    sw_seq_poll(2);
    EXPECT_EQ(sounding(), std::vector<int>{50});
    at_tick(10 * kBar + 260);
    sw_seq_poll(3);
    EXPECT_EQ(sounding(), std::vector<int>{52});
    sw_seq_play(0);
    EXPECT_EQ(sounding(), std::vector<int>{}) << "stopping lets the note go";
}

TEST_F(Lanes, TheClickFollowsPlayingRecordingAndTheClickSetting) {
    // A reference to the live flag, so each check below sees what the calls before it left there.
    const bool& click = render_state().transport.click_enabled;
    struct Case {
        int setting;
        bool play, record, clicks;
    };
    for (Case c : {Case{2, true, false, false}, Case{2, true, true, true}, Case{1, true, false, true},
                   Case{0, true, true, false}, Case{1, false, false, false}, Case{2, false, false, false}}) {
        sw_set_plain(CLICK, c.setting * 100);
        sw_seq_play(c.play);
        if (c.record) sw_seq_record(1);
        EXPECT_EQ(click, c.clicks) << c.setting << c.play << c.record;
        // With the opposite setting polled first, a poll that did not work out the click anew
        // would leave the wrong state for settings 0 and 2. Setting 1 maps to itself.
        sw_set_plain(CLICK, (2 - c.setting) * 100);
        sw_seq_poll(1000 + c.setting);
        sw_set_plain(CLICK, c.setting * 100);
        sw_seq_poll(2000 + c.setting);
        EXPECT_EQ(click, c.clicks) << "on the poll";
        // Recording would otherwise carry over into the next case that plays.
        sw_seq_record(0);
    }
}

TEST_F(Lanes, TheClickSoundsOnTheBeatOnlyWhenItShould) {
    auto peak = [](const std::vector<float>& v) {
        float m = 0;
        for (float x : v) m = std::max(m, std::abs(x));
        return m;
    };
    sw_set_plain(CLICK, 200);  // REC
    sw_seq_play(1);
    EXPECT_EQ(peak(left(4096)), 0.0f) << "playing without recording";
    sw_seq_record(1);
    // The 4096 frames before have taken the transport past tick 0. At 120 BPM the next ones would
    // cover fewer than 20 ticks and miss the following beat, so only a restart brings a click into
    // them.
    sw_seq_play(1);  // from the first beat again
    EXPECT_GT(peak(left(4096)), 0.01f) << "recording";
    sw_set_plain(CLICK, 0);
    // The poll is what carries the changed CLICK setting to the transport.
    sw_seq_poll(1);
    sw_seq_play(1);
    EXPECT_EQ(peak(left(4096)), 0.0f) << "CLICK OFF";
}

TEST_F(Lanes, TheTransportStartsAtZeroAndCountsTicks) {
    sw_seq_record(1);
    EXPECT_EQ(sw_seq_state(), 3) << "recording starts playing";
    for (int i = 0; i < 40; ++i) sw_render(128);
    // 0x11d3671 is the step for one frame in 1/2^32 tick, so 40 * 128 = 5120 frames come to 22
    // whole ticks.
    const int32_t ticks = int32_t((uint64_t(40 * 128) * 0x11d3671u) >> 32);  // at 120 BPM
    EXPECT_EQ(sw_seq_ticks(), ticks);
    EXPECT_GT(ticks, 20);
    sw_seq_play(1);
    EXPECT_EQ(sw_seq_ticks(), 0) << "a restart counts from 0 at once";
    EXPECT_EQ(sw_seq_state(), 3);
    sw_seq_play(0);
    EXPECT_EQ(sw_seq_state(), 0) << "stopping stops recording";
    // Beyond INT_MAX but within 32 bits: the count comes back as a negative int32_t and is right
    // again when read as unsigned.
    at_tick(4'000'000'000LL);
    EXPECT_EQ(uint32_t(sw_seq_ticks()), 4'000'000'000u);
}

TEST_F(Lanes, LanesPlayOnPastThe32BitPositionOfALongSession) {
    sw_seq_set(0, A_POS);
    add_all(0, {{0, 0}, {192, 38400}});
    sw_seq_play(1);
    // 2^32 / 98304 is 43690 whole loops, and three more put the position past 32 bits. The loop
    // length does not divide 2^32, so a truncated position would land on tick 224.5 and give 31900
    // instead of 96.5 * 200 = 19300.
    const int64_t loops = (int64_t(1) << 32) / (256 * kBar) + 3;  // 1/256 ticks beyond 32 bits
    at_position((loops * kBar + 96) * 256 + 128);
    ASSERT_EQ(sw_seq_poll(1000), 1);
    EXPECT_EQ(sw_value(A_POS), 19300);
}

TEST_F(Lanes, RestartingFinishesRecordingsFirst) {
    sw_seq_prefer(1);
    sw_seq_record(1);
    at_tick(60);
    // Tick 60 lies halfway between the sixteenths at 48 and 72 and goes up to 72. The key takes
    // the preferred lane 1, which leaves lane 0 for the knob.
    sw_seq_key(64, 1);
    sw_set_value(A_POS, 1000);
    EXPECT_EQ(sw_seq_touch(A_POS, 10), 1);
    for (int t = 61; t <= 80; ++t) {
        at_tick(t);
        sw_set_value(A_POS, 1000 + 1000 * (t - 60));
        sw_seq_touch(A_POS, 10 + t);
        sw_seq_poll(10 + t);
    }
    at_tick(90);
    // The open key and touch have to be closed before the transport goes back to 0, because the
    // length comes from the position: 90 - 60 = 30 ticks, counted from the press and not from the
    // grid. The touch ends at its last sample, tick 80, not at 90.
    sw_seq_play(1);
    EXPECT_EQ(sw_seq_state(), 3);
    EXPECT_EQ(points(1), (Points{{72, note(64, 30)}})) << "the held key ends at the restart";
    EXPECT_EQ(sw_seq_param(0), A_POS);
    EXPECT_EQ(points(0), (Points{{59, 21000}, {60, 1000}, {80, 21000}})) << "the touch ends at the restart";
}

}  // namespace
