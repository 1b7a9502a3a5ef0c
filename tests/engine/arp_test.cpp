// The arpeggiator on its own clock: the notes each mode plays, octaves, offset, repeats,
// restarts, latch, the held list's limits, chance and gate times at several rates and tempos.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "arp/arp.h"
#include "arp/arp_pattern.h"
#include "engine/transport.h"
#include "synth/param_table.h"

namespace {

struct Timed {
    // The frame is the start of the 16-frame block whose tick gave the event, so times are only
    // that exact.
    int frame, note;
    bool on;
};

// One arpeggiator on a patch of its own, run 16 frames at a time as the render loop runs it.
class ArpRun {
public:
    explicit ArpRun(int mode) {
        // The whole patch must be filled before the first u8(), because arp_setup() is handed all
        // of it.
        std::memcpy(patch, default_image(), PATCH_BYTES);
        arp_init(a);
        u8(ARP_MODE, uint8_t(mode));
        tempo(120);
    }
    ArpRun& u8(int p, uint8_t v) {
        patch[param_offset(p)] = v;
        // The arpeggiator is set up again after every write, so a change takes effect even in the
        // middle of a run.
        arp_setup(a, patch);
        return *this;
    }
    ArpRun& u16(int p, uint16_t v) {
        // Sixteen-bit parameters are stored low byte first: 16384 becomes 0x00, 0x40.
        patch[param_offset(p)] = uint8_t(v);
        patch[param_offset(p) + 1] = uint8_t(v >> 8);
        arp_setup(a, patch);
        return *this;
    }
    void tempo(int bpm) {
        // A throwaway transport turns the tempo, in hundredths of a BPM, into the tick rate that
        // arp_set_tempo() takes along with it.
        Transport t;
        transport_reset(t);
        transport_set_tempo(t, bpm * 100);
        arp_set_tempo(a, bpm * 100, t.tick_rate_q32);
    }
    void press(std::initializer_list<int> notes) {
        for (int n : notes) arp_note_on(a, n);
    }
    void release(std::initializer_list<int> notes) {
        for (int n : notes) arp_note_off(a, n);
    }
    std::vector<Timed> run(int frames) {
        std::vector<Timed> out;
        // The frame count carries over between calls, so successive runs form one timeline. A
        // length that is no multiple of 16 rounds up: 5000 frames run as 5008.
        for (int end = frame + frames; frame < end; frame += 16) {
            if (arp_has_work(a)) {
                ArpEvents ev;
                ev.count = 0;
                arp_tick(a, ev);
                for (int i = 0; i < ev.count; ++i) out.push_back({frame, ev.list[i].note, ev.list[i].on});
            }
            // Time advances after the tick and also when there is no work, so an idle stretch
            // still counts.
            arp_advance(a, 16);
        }
        return out;
    }
    // The notes of the next `steps` note-ons (steps of 1/16 at 120 BPM unless the rate changed).
    std::vector<int> ons(size_t count, int max_frames = 2000000) {
        std::vector<int> notes;
        while (notes.size() < count && max_frames > 0) {
            for (const Timed& t : run(1024))
                if (t.on && notes.size() < count) notes.push_back(t.note);
            // The frame budget ends the wait when nothing plays; tests for silence rely on the
            // short result.
            max_frames -= 1024;
        }
        return notes;
    }
    Arp a;
    uint8_t patch[PATCH_BYTES];
    int frame = 0;
};

using Notes = std::vector<int>;

TEST(Arp, UpAndDownWalkTheChordOverTheirOctaves) {
    ArpRun up(ARP_UP);
    up.u8(ARP_OCTAVES, 2);
    up.press({64, 60, 67});
    EXPECT_EQ(up.ons(9), (Notes{60, 64, 67, 72, 76, 79, 60, 64, 67}));
    ArpRun down(ARP_DOWN);
    down.u8(ARP_OCTAVES, 2);
    down.press({60, 64, 67});
    EXPECT_EQ(down.ons(9), (Notes{79, 76, 72, 67, 64, 60, 79, 76, 72})) << "the higher octave first";
    ArpRun played(ARP_PLAYED);
    played.press({67, 60, 64});
    EXPECT_EQ(played.ons(4), (Notes{67, 60, 64, 67})) << "in the order the keys were played";
    ArpRun chord(ARP_CHORD);
    chord.press({60, 64});
    // Four note-ons are two steps of two notes. Sorting leaves the order within a step open.
    Notes first = chord.ons(4);
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (Notes{60, 60, 64, 64})) << "every held note on every step";
}

TEST(Arp, StepsFollowTheRateAtTheTempo) {
    ArpRun run(ARP_UP);
    run.press({60, 64});
    std::vector<int> times;
    for (const Timed& t : run.run(60000))
        if (t.on) times.push_back(t.frame);
    ASSERT_GE(times.size(), 10u);
    const double step = 44117.647 * 60.0 / 120.0 / 4.0;  // 1/16 at 120 BPM
    // Each time is compared with a multiple of the exact step, 5514.7 frames, so drift would add
    // up and fail; the tolerance is one block.
    for (size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], i * step, 16.0) << "step " << i;
}

TEST(Arp, OffsetStartsThePatternFurtherOn) {
    const struct {
        int offset;
        Notes expected;
    } cases[] = {{0, {60, 64, 67, 60}}, {1, {64, 67, 60, 64}}, {-1, {67, 60, 64, 67}}, {8, {67, 60, 64, 67}}};
    // Offsets wrap around the pattern: -1 starts on the last note, and 8 with three notes is 8 mod
    // 3 = 2, also the last.
    for (const auto& c : cases) {
        ArpRun run(ARP_UP);
        // A negative offset is stored as its two's complement byte, -1 as 255.
        run.u8(ARP_OFFSET, uint8_t(int8_t(c.offset)));
        run.press({60, 64, 67});
        EXPECT_EQ(run.ons(4), c.expected) << "offset " << c.offset;
    }
}

TEST(Arp, OneHeldNotePlaysItselfInEveryMode) {
    for (int mode = ARP_UP; mode < ARP_MODE_COUNT; ++mode) {
        ArpRun run(mode);
        run.press({62});
        EXPECT_EQ(run.ons(6), (Notes{62, 62, 62, 62, 62, 62})) << "mode " << mode;
    }
}

TEST(Arp, RepeatsPlayTheirPassesThenSilenceUntilARestart) {
    ArpRun run(ARP_UP);
    run.u8(ARP_REPEATS, 1).u8(ARP_OCTAVES, 2).u8(ARP_RETRIG, 1);  // RETRIG NOTE
    run.press({60, 64, 67});
    // The budget of 200000 frames is about 36 steps, far more than the six expected, so a second
    // pass would show up.
    EXPECT_EQ(run.ons(100, 200000), (Notes{60, 64, 67, 72, 76, 79})) << "one pass over both octaves";
    run.press({62});
    EXPECT_EQ(run.ons(100, 200000), (Notes{60, 62, 64, 67, 72, 74, 76, 79})) << "a new note restarts it";
}

TEST(Arp, ARetriggerPeriodRestartsThePatternOnEachBeat) {
    ArpRun run(ARP_UP);
    run.u8(ARP_RETRIG, 2);  // 1/4: every 96 ticks, four 1/16 steps
    // Five notes against four steps per period: the restart comes before 67 has its turn.
    run.press({60, 62, 64, 65, 67});
    EXPECT_EQ(run.ons(12), (Notes{60, 62, 64, 65, 60, 62, 64, 65, 60, 62, 64, 65}));
}

TEST(Arp, RandOnceKeepsEachPassAPermutationAfterReleases) {
    ArpRun run(ARP_RAND_ONCE);
    run.press({60, 62, 64, 65, 67, 69, 71, 72});
    // The releases come before the first tick, so the order has to shrink from eight notes to
    // three without leaving gaps or duplicates.
    run.release({62, 65, 69, 71, 72});
    for (int pass = 0; pass < 4; ++pass) {
        Notes one = run.ons(3);
        std::sort(one.begin(), one.end());
        EXPECT_EQ(one, (Notes{60, 64, 67})) << "pass " << pass;
    }
}

TEST(Arp, RandomModesPlayOnlyHeldNotesAndNoDupNeverRepeats) {
    for (int mode : {ARP_RANDOM, ARP_RAND_NO_DUP, ARP_RAND_DRIFT}) {
        ArpRun run(mode);
        run.press({60, 64, 67});
        const Notes got = run.ons(60);
        ASSERT_EQ(got.size(), 60u);
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_TRUE(got[i] == 60 || got[i] == 64 || got[i] == 67) << got[i];
            if (mode == ARP_RAND_NO_DUP && i > 0) EXPECT_NE(got[i], got[i - 1]) << "step " << i;
        }
        // An even spread would give each note about 20 of the 60 steps, so more than 5 leaves room
        // for chance.
        for (int n : {60, 64, 67}) EXPECT_GT(std::count(got.begin(), got.end(), n), 5) << "mode " << mode << " note " << n;
    }
}

TEST(Arp, LatchHoldsTheChordUntilANewOneIsPlayed) {
    ArpRun run(ARP_UP);
    run.u8(ARP_LATCH, 1);
    run.press({60, 64});
    run.release({60, 64});
    EXPECT_EQ(run.ons(4), (Notes{60, 64, 60, 64})) << "released keys keep playing";
    run.press({67});
    EXPECT_EQ(run.ons(3), (Notes{67, 67, 67})) << "a new key replaces the latched chord";
    // 67 is still down, so 72 joins the chord instead of replacing it, stays latched after its
    // release, and is removed by the second press. No frames run in between, so it is never heard.
    run.press({72});
    run.release({72});
    run.press({72});
    EXPECT_EQ(run.ons(3), (Notes{67, 67, 67})) << "a latched note struck again leaves the chord";
    run.u8(ARP_LATCH, 0);
    run.release({67});
    run.run(20000);
    EXPECT_TRUE(run.ons(1, 50000).empty()) << "latch off: released notes stop";
}

TEST(Arp, ReleasingEveryKeyStopsWhatSounds) {
    ArpRun run(ARP_UP);
    // A gate of 32768 is one full step, so 65535 is nearly two. After 8000 frames the notes of the
    // first two steps overlap, and the release has to end both.
    run.u16(ARP_GATE, 65535);
    run.press({60, 64});
    run.run(8000);
    run.release({60, 64});
    bool stopped_all = false;
    for (const Timed& t : run.run(32)) {
        EXPECT_FALSE(t.on);
        stopped_all = true;
    }
    EXPECT_TRUE(stopped_all);
    EXPECT_FALSE(run.a.running);
    EXPECT_EQ(run.a.sounding_count, 0);
    EXPECT_TRUE(run.run(50000).empty());
}

TEST(Arp, ASeventeenthNoteTakesTheOldestOnesPlace) {
    ArpRun run(ARP_UP);
    // Fills the sixteen places of the held list; the next key then pushes out 40.
    for (int n = 40; n < 56; ++n) run.press({n});
    run.press({70});
    Notes expected;
    for (int n = 41; n < 56; ++n) expected.push_back(n);
    expected.push_back(70);
    EXPECT_EQ(run.ons(16), expected);
}

TEST(Arp, ChanceSilencesStepsInProportion) {
    ArpRun never(ARP_UP);
    never.u16(ARP_CHANCE, 0);
    never.press({60});
    size_t played = 0;
    for (const Timed& t : never.run(2000 * 5515)) played += t.on;
    EXPECT_LE(played, 2u) << "one step in 65536 plays";
    ArpRun half(ARP_UP);
    half.u16(ARP_CHANCE, 32768);
    half.press({60});
    played = 0;
    for (const Timed& t : half.run(1000 * 5515)) played += t.on;
    // 1000 steps at one half give 500 on average with a standard deviation near 16, so the bounds
    // lie about five deviations out.
    EXPECT_GT(played, 420u);
    EXPECT_LT(played, 580u);
}

TEST(Arp, GateTimesFollowRateTempoAndGate) {
    const int kRates[] = {0, 3, 6, 12, 18};          // bar, 1/2, 1/4, 1/16, 1/64
    const double kTicks[] = {384, 192, 96, 24, 6};
    for (int bpm : {20, 120, 300})
        for (int r = 0; r < 5; ++r)
            for (int gate : {0, 16384, 32768, 65535}) {
                ArpRun run(ARP_UP);
                run.tempo(bpm);
                run.u8(ARP_RATE, uint8_t(kRates[r])).u16(ARP_GATE, uint16_t(gate));
                run.press({60});
                run.run(16);
                ASSERT_EQ(run.a.sounding_count, 1);
                // Ticks / 96 is the step in quarter notes and 750000 / 17 the engine rate: 24
                // ticks at 120 BPM give 5514.7 frames.
                const double step = kTicks[r] / 96.0 * 60.0 / bpm * 750000.0 / 17.0;
                // Gates below 328, about one percent of a step, count as 328, so a gate of 0 still
                // sounds.
                const double expected = step * std::max(gate, 328) / 32768.0 - 1;
                // The block just run has already taken 16 frames off. For the shortest case, 1/64
                // at 300 BPM with gate 0, about 4.5 frames are expected, so remaining is negative
                // while the note still counts as sounding.
                EXPECT_NEAR(run.a.sounding[0].remaining + 16, expected, 3.5)
                    << bpm << " BPM, rate " << kRates[r] << ", gate " << gate;
            }
    ArpRun exact(ARP_UP);
    exact.u16(ARP_GATE, 65535);
    exact.press({60});
    exact.run(16);
    EXPECT_EQ(exact.a.sounding[0].remaining + 16, 11026) << "GATE 65535 at 1/16 and 120 BPM";
    ArpRun bar(ARP_UP);
    bar.u8(ARP_RATE, 0);
    bar.press({60});
    bar.run(16);
    EXPECT_EQ(bar.a.sounding[0].remaining + 16, 88234) << "a whole bar at 120 BPM";
}

TEST(Arp, AGateEndsItsNoteOnTime) {
    ArpRun run(ARP_UP);
    run.u16(ARP_GATE, 16384);  // half a step
    run.press({60});
    const std::vector<Timed> events = run.run(5000);
    // 5000 frames end before the second step at 5515, so exactly one on and one off can occur.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[0].on);
    EXPECT_FALSE(events[1].on);
    EXPECT_NEAR(events[1].frame - events[0].frame, 5514 / 2, 16);
}

}  // namespace
