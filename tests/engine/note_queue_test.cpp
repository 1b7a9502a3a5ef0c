// The note queue: order, velocity limits and a full queue.
#include <gtest/gtest.h>

#include "engine/note_queue.h"

namespace {

TEST(NoteQueue, KeepsOrderClampsVelocityAndDropsWhenFull) {
    NoteQueue q;
    note_queue_clear(q);
    // Velocities climb in tens from 0, so the first falls below the lowest one allowed and any
    // from the fourteenth on would pass 127. Channel 17 is out of range on purpose and must come
    // back as 1.
    for (int32_t i = 0; i < NOTE_QUEUE_SIZE; ++i) EXPECT_TRUE(note_queue_push(q, uint8_t(i), true, i * 10, 17));
    EXPECT_FALSE(note_queue_push(q, 100, true, 64, 0)) << "a full queue drops the new entry";
    NoteEvent e;
    for (int32_t i = 0; i < NOTE_QUEUE_SIZE; ++i) {
        ASSERT_TRUE(note_queue_pop(q, &e));
        EXPECT_EQ(e.note, i);
        EXPECT_EQ(e.velocity, i == 0 ? 1 : i * 10 > 127 ? 127 : i * 10);
        EXPECT_EQ(e.channel, 1);
    }
    EXPECT_FALSE(note_queue_pop(q, &e));
    EXPECT_TRUE(note_queue_push(q, 60, false, 0, 0));
    ASSERT_TRUE(note_queue_pop(q, &e));
    EXPECT_EQ(e.velocity, 100) << "note-offs carry velocity 100";
}

TEST(NoteQueue, CountersRunFreelyAcrossTheirWrap) {
    NoteQueue q;
    note_queue_clear(q);
    // Equal counters mean an empty queue wherever they stand. Starting 16 short of 2^32, both pass
    // through 0 after 16 rounds, so the remaining 84 check indexing on the far side.
    q.written = q.read = 0xfffffff0u;
    NoteEvent e;
    for (int32_t i = 0; i < 100; ++i) {
        ASSERT_TRUE(note_queue_push(q, uint8_t(i & 127), true, 100, 0));
        ASSERT_TRUE(note_queue_pop(q, &e));
        EXPECT_EQ(e.note, i & 127);
    }
}

}  // namespace
