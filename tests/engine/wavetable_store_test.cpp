// The table store: loading every kind of table into the two slots, and the table queries.
#include "wavetable_fixture.h"

#include "wavetable/band_tables.h"
#include "wavetable/table_catalog.h"

#include <algorithm>

namespace {

using WavetableStore = WavetableEngine;

// These limits count polls: a test names a table for a slot, then polls until the slot has
// settled. A built table of 64 frames uses its limit up exactly, so a build that spent even one
// extra poll would break the bound.
constexpr int kFactoryPollLimit = 1;   // decoded in one step
constexpr int kBuiltPollLimit = 64;    // one frame per step

TEST_F(WavetableStore, EveryFactoryTableLoadsWithinItsPollsAndTheSlotReportsIt) {
    for (int t = 0; t < 58; ++t) {
        SCOPED_TRACE(t);
        name_table(0, t);
        // Table 30 has a factory number but is built frame by frame, so it alone gets 64 polls;
        // the other 57 have to settle in one.
        const int limit = t == 30 ? kBuiltPollLimit : kFactoryPollLimit;
        EXPECT_LE(poll_until_settled(limit), limit);
        EXPECT_EQ(sw_slot_table(0), t);
        const TableSlotView& v = table_slot(0);
        EXPECT_EQ(v.table, t);
        EXPECT_EQ(v.frames, sw_table_frames(t));
        // The slot's frame count has to agree with two separate queries, so none of the three can
        // change alone.
        EXPECT_EQ(v.frames, table_builtin_frames(t));
        EXPECT_EQ(v.scale_q12, sw_table_scale(t));
        EXPECT_GT(v.scale_q12, 0);
        // The slot's level 0 is what the page reads as the stored frame.
        for (int f = 0; f < v.frames; ++f) {
            const int8_t* stored = sw_table_stored(t, f);
            // This has to stop the test on null, because the next line builds a vector from the
            // pointer.
            ASSERT_NE(stored, nullptr);
            EXPECT_EQ(level(0, 0, f), std::vector<int8_t>(stored, stored + 256)) << "frame " << f;
        }
    }
}

TEST_F(WavetableStore, FactoryFramesSoundAndNoSampleIsMinus128) {
    // A frame may be all edges (a pure saw stores nothing else), so its picture is what must sound:
    // at least an RMS of 3 steps (tables that fade, as a plucked string does, get quiet).
    for (int t = 0; t < 58; ++t) {
        name_table(1, t);
        poll_until_settled(kBuiltPollLimit);
        const TableSlotView& v = table_slot(1);
        // The loops below take their frame count and samples from the slot, so they mean nothing
        // if it holds another table.
        ASSERT_EQ(v.table, t);
        for (int f = 0; f < v.frames; ++f) {
            // An int8_t runs from -128 to 127, so -128 has no positive counterpart. Keeping it out
            // at each level leaves a range of -127..127 that can be negated within 8 bits.
            for (int L = 0; L < TABLE_LEVELS; ++L)
                for (int8_t s : level(1, L, f)) EXPECT_NE(s, -128);
            const int8_t* picture = sw_table_frame(t, f);
            double energy = 0;
            for (int i = 0; i < 256; ++i) energy += picture[i] * picture[i];
            // An RMS of 3 over 256 samples is an energy of 256 × 9 = 2304, so comparing the sums
            // needs neither a division nor a root.
            EXPECT_GT(energy, 256.0 * 9) << "table " << t << " frame " << f;
        }
    }
}

TEST_F(WavetableStore, BuiltTablesTakeOneFramePerPoll) {
    const struct { int table; int frames; } cases[] = {{30, 64}, {58, 64}, {61, 64}, {63, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // Settling on table 0 first gives every case a playable slot to replace. The -1 and the
        // zero frames seen below therefore come from the new build and not from a slot that was
        // still empty.
        name_table(0, 0);
        poll_until_settled(kBuiltPollLimit);
        name_table(0, c.table);
        // Counting starts at 1 to leave the last frame for after the loop: with 64 frames, polls 1
        // to 63 return 0 and the 64th returns 1.
        for (int i = 1; i < c.frames; ++i) {
            EXPECT_EQ(sp_poll(), 0) << "poll " << i;
            EXPECT_EQ(sw_slot_table(0), -1);
            EXPECT_EQ(table_slot(0).frames, 0) << "nothing playable while it builds";
        }
        // The poll that writes the last frame is also the one that publishes the slot: its table
        // number and full frame count appear together.
        EXPECT_EQ(sp_poll(), 1);
        EXPECT_EQ(sw_slot_table(0), c.table);
        EXPECT_EQ(table_slot(0).frames, c.frames);
    }
}

// What the oscillators keep of a slot's frames lives as long as its generation: every poll that
// writes samples gives a new one, and idle polls keep it.
TEST_F(WavetableStore, SlotGenerationChangesExactlyWhenSamplesAreWritten) {
    name_table(0, 2);
    poll_until_settled(kBuiltPollLimit);
    const uint32_t settled = table_slot(0).generation;
    for (int i = 0; i < 5; ++i) sp_poll();
    EXPECT_EQ(table_slot(0).generation, settled) << "idle polls";
    name_table(0, 30);  // built in place, one frame per poll
    uint32_t last = settled;
    // Each poll is compared with the one before it, not with the settled value, so a generation
    // that changed once and then stood still would fail.
    for (int i = 0; i < 64; ++i) {
        sp_poll();
        EXPECT_NE(table_slot(0).generation, last) << "poll " << i;
        last = table_slot(0).generation;
    }
    // The 64 frames are written by now, so this poll has nothing to do and must keep the
    // generation.
    sp_poll();
    EXPECT_EQ(table_slot(0).generation, last) << "built";
    name_table(0, 2);
    sp_poll();
    EXPECT_NE(table_slot(0).generation, last) << "another table";
}

TEST_F(WavetableStore, TheTwoSlotsLoadIndependently) {
    name_table(0, 2);
    name_table(1, 60);
    // The limit for a single built table has to cover both slots together.
    EXPECT_LE(poll_until_settled(kBuiltPollLimit), kBuiltPollLimit);
    EXPECT_EQ(sw_slot_table(0), 2);
    EXPECT_EQ(sw_slot_table(1), 60);
    EXPECT_TRUE(table_slot_ready(0, 2));
    // Readiness belongs to a slot and a table as a pair: table 60 is loaded, but in the other
    // slot.
    EXPECT_FALSE(table_slot_ready(0, 60));
    EXPECT_TRUE(table_slot_ready(1, 60));
}

TEST_F(WavetableStore, ATableNamedAgainAfterAnotherReloads) {
    name_table(0, 12);
    poll_until_settled(1);
    // The samples are kept as a copy of slot 0, level 2, frame 5, since loading table 13 replaces
    // what the slot holds.
    const std::vector<int8_t> first = level(0, 2, 5);
    name_table(0, 13);
    poll_until_settled(1);
    name_table(0, 12);
    // A return of 1 shows that the slot loaded again instead of taking table 12 as still present.
    EXPECT_EQ(sp_poll(), 1);
    EXPECT_EQ(level(0, 2, 5), first);
}

TEST_F(WavetableStore, FrameIndexesAreClampedToTheTable) {
    name_table(0, 1);
    poll_until_settled(1);
    // Each end is probed one step outside and at an extreme. An index of 1 << 30 times 256 samples
    // would overflow 32 bits, so the clamp has to come before any offset is worked out.
    const int last = sw_table_frames(1) - 1;
    EXPECT_EQ(sw_table_stored(1, last + 1), sw_table_stored(1, last));
    EXPECT_EQ(sw_table_stored(1, 1 << 30), sw_table_stored(1, last));
    EXPECT_EQ(sw_table_stored(1, -1), sw_table_stored(1, 0));
    EXPECT_EQ(sw_table_stored(1, INT32_MIN), sw_table_stored(1, 0));
}

TEST_F(WavetableStore, NumbersOutOfRangeHaveNoFramesAndNoData) {
    for (int t : {-1, 114, 115, 1000, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(sw_table_frames(t), 0);
        EXPECT_EQ(sw_table_frame(t, 0), nullptr);
        EXPECT_EQ(sw_table_stored(t, 0), nullptr);
        uint32_t edges[8];
        EXPECT_EQ(sw_table_edges(t, 0, edges, 8), 0);
        // In Q12 a scale of 1 is 1 << 12 = 4096, so a number without a table gets the neutral
        // scale and not zero.
        EXPECT_EQ(sw_table_scale(t), 4096);
    }
    // Slots exist for oscillators 0 and 1 only. Any other number still gets a view to read, with
    // table -1 and no frames, so a loop over its frames does nothing.
    for (int osc : {-1, 2, 3, INT32_MIN}) {
        EXPECT_EQ(sw_slot_table(osc), -1) << osc;
        EXPECT_EQ(table_slot(osc).frames, 0) << osc;
        EXPECT_EQ(table_slot(osc).table, -1) << osc;
    }
    // The loops over factory tables in these tests stop at a literal 58 and must change together
    // with this count.
    EXPECT_EQ(sw_factory_tables(), 58);
}

TEST_F(WavetableStore, EdgeCopiesRespectTheirRoom) {
    uint32_t edges[8] = {};
    EXPECT_EQ(sw_table_edges(0, 0, nullptr, 8), 0);
    EXPECT_EQ(sw_table_edges(0, 0, edges, 0), 0);
    EXPECT_EQ(sw_table_edges(0, 0, edges, -5), 0);
    for (int t = 58; t < 64; ++t) EXPECT_EQ(sw_table_edges(t, 0, edges, 8), 0) << "automaton tables have no edges";
}

TEST_F(WavetableStore, FramePicturesAlternateBetweenTwoBuffers) {
    name_table(0, 0);
    poll_until_settled(1);
    const int8_t* a = sw_table_frame(0, 0);
    // The copy is needed to tell whether the second call disturbed the first buffer; the pointer
    // alone would show only the current contents.
    const std::vector<int8_t> kept(a, a + 256);
    const int8_t* b = sw_table_frame(0, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(std::vector<int8_t>(a, a + 256), kept) << "the previous picture stays valid";
    // The third call reuses the first buffer, so a picture lasts through one further call and a
    // caller that needs it longer must copy it.
    EXPECT_EQ(sw_table_frame(0, 2), a);
}

TEST_F(WavetableStore, FactoryEdgesAreFewAndInsideTheCycle) {
    for (int t = 0; t < 58; ++t) {
        for (int f = 0; f < sw_table_frames(t); ++f) {
            uint32_t edges[16];
            const int n = sw_table_edges(t, f, edges, 16);
            ASSERT_LE(n, FRAME_MAX_EDGES) << t << " " << f;
            for (int i = 0; i < n; ++i) EXPECT_NE(edge_height(edges[i]), 0) << t << " " << f;
            // The comparison is strict, so two edges at one position fail as well.
            for (int i = 1; i < n; ++i) EXPECT_GT(edge_position(edges[i]), edge_position(edges[i - 1])) << "in cycle order";
            if (n > 1) {
                EXPECT_EQ(sw_table_edges(t, f, edges, 1), 1) << "only the room there is";
            }
        }
    }
}

TEST_F(WavetableStore, APictureAddsTheEdgesTheStoredFrameLeftOut) {
    // Frame 3 of DEFAULT is a saw: its fall at mid-cycle is an edge, the stored frame nearly flat.
    name_table(0, 0);
    poll_until_settled(1);
    uint32_t edge[8];
    // Exactly one edge is required before edge[0] is read.
    ASSERT_EQ(sw_table_edges(0, 3, edge, 8), 1);
    // Positions divide the cycle into 65536 steps, so 32768 is mid-cycle, or sample 32768 / 256 =
    // 128 of the picture.
    EXPECT_NEAR(edge_position(edge[0]), 32768, 2);
    EXPECT_LT(edge_height(edge[0]), -8128) << "a fall of more than full scale";
    const int8_t* stored = sw_table_stored(0, 3);
    const int8_t* picture = sw_table_frame(0, 3);
    int stored_peak = 0;
    for (int i = 0; i < 256; ++i) stored_peak = std::max(stored_peak, std::abs(int(stored[i])));
    // The stored samples stay below 8 steps, so the large fall checked next can come only from the
    // edge.
    EXPECT_LT(stored_peak, 8);
    // Samples 120 and 136 lie 8 on either side of the fall at 128.
    EXPECT_GT(picture[120] - picture[136], 150) << "the picture falls at the edge";
    EXPECT_LT(picture[8], picture[100]) << "and rises along the ramp";
}

TEST_F(WavetableStore, FramesWithoutEdgesPictureAsStored) {
    name_table(0, 58);
    poll_until_settled(kBuiltPollLimit);
    for (int f : {0, 31, 63}) {
        const int8_t* stored = sw_table_stored(58, f);
        const int8_t* picture = sw_table_frame(58, f);
        EXPECT_EQ(std::vector<int8_t>(stored, stored + 256), std::vector<int8_t>(picture, picture + 256));
    }
}

TEST_F(WavetableStore, TablesNotInASlotReadAsSilence) {
    name_table(0, 0);
    name_table(1, 0);
    poll_until_settled(1);
    EXPECT_EQ(sw_table_frames(62), 64);
    const int8_t* s = sw_table_stored(62, 10);
    // A valid table that no slot holds gives a readable frame of zeros, unlike a number out of
    // range, which gives null.
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(s[i], 0);
    EXPECT_EQ(sw_table_scale(62), 4096);
}

}  // namespace
