// The command ring: whole commands or nothing, wrap-around, dropping, limits.
#include <gtest/gtest.h>

#include <numeric>

#include "CommandQueue.h"

namespace vorna {
namespace {

// Exercises the ring from a single thread. post either stores a whole command and answers true or
// leaves the ring untouched and answers false, and next hands the commands out in the order they
// were posted. Between them the tests cover byte counts, the size limits, the step across the
// ring's end and emptying.
TEST(CommandQueue, CommandsComeOutAsTheyWentIn) {
    CommandQueue q;
    const uint8_t payload[] = {32, 4, 1, 2, 3, 4};
    ASSERT_TRUE(q.post(CommandQueue::records, 7, -3, payload, sizeof(payload)));
    ASSERT_TRUE(q.post(CommandQueue::note, 60, 100, nullptr, 0));
    // Each command costs a 16-byte header plus its payload: 22 for the first, 16 for the note
    // without one, 38 together.
    EXPECT_EQ(q.bytesWaiting(), 16 + 6 + 16);

    CommandQueue::Command c;
    ASSERT_TRUE(q.next(c));
    EXPECT_EQ(c.kind, CommandQueue::records);
    EXPECT_EQ(c.first, 7);
    EXPECT_EQ(c.second, -3);
    ASSERT_EQ(c.length, sizeof(payload));
    EXPECT_EQ(std::vector<uint8_t>(c.payload, c.payload + c.length), std::vector<uint8_t>(payload, payload + 6));
    ASSERT_TRUE(q.next(c));
    EXPECT_EQ(c.kind, CommandQueue::note);
    EXPECT_EQ(c.first, 60);
    EXPECT_EQ(c.second, 100);
    EXPECT_EQ(c.length, 0u);
    EXPECT_FALSE(q.next(c));
}

TEST(CommandQueue, APayloadBeyondTheStagingBufferIsRefused) {
    CommandQueue q;
    std::vector<uint8_t> big(size_t(CommandQueue::kMaxPayload) + 1, 1);
    EXPECT_FALSE(q.post(CommandQueue::bank, 0, 0, big.data(), big.size()));
    EXPECT_EQ(q.bytesWaiting(), 0);
    // One byte less is exactly kMaxPayload, which must still fit.
    big.pop_back();
    EXPECT_TRUE(q.post(CommandQueue::bank, 0, 0, big.data(), big.size()));
}

TEST(CommandQueue, AFullRingTakesNothingAndKeepsOneByteFree) {
    CommandQueue q;
    std::vector<uint8_t> payload(size_t(CommandQueue::kMaxPayload), 9);
    int posted = 0;
    while (q.post(CommandQueue::bank, posted, 0, payload.data(), payload.size())) ++posted;
    const int used = posted * CommandQueue::kStagingBytes;
    // Only kRingBytes - 1 bytes can be filled, and the integer division drops the part too small
    // for another full-size command.
    EXPECT_EQ(posted, (CommandQueue::kRingBytes - 1) / CommandQueue::kStagingBytes);
    EXPECT_EQ(q.bytesWaiting(), used);
    // What is left still takes a smaller command, but never the last byte.
    const int free = CommandQueue::kRingBytes - 1 - used;
    // Header and payload together fill the free space exactly, so one byte more has to fail and
    // this size has to succeed. It needs free to be at least kHeaderBytes.
    std::vector<uint8_t> rest(size_t(free - CommandQueue::kHeaderBytes), 1);
    EXPECT_FALSE(q.post(CommandQueue::records, 0, 0, rest.data(), rest.size() + 1));
    EXPECT_TRUE(q.post(CommandQueue::records, 0, 0, rest.data(), rest.size()));
    // Even a command that is only a header no longer fits.
    EXPECT_FALSE(q.post(CommandQueue::panic, 0, 0, nullptr, 0));
}

TEST(CommandQueue, WrapsAroundTheRingEnd) {
    CommandQueue q;
    std::vector<uint8_t> payload(50000);
    std::iota(payload.begin(), payload.end(), uint8_t(0));
    CommandQueue::Command c;
    // Each command is taken out before the next goes in, so the ring never fills while its
    // positions move on by 50016 bytes a turn and pass the end about every 20 commands.
    for (int i = 0; i < 100; ++i) {  // about 5 MB through a 1 MB ring
        // A first byte that changes each time exposes data left over from an earlier pass.
        payload[0] = uint8_t(i);
        ASSERT_TRUE(q.post(CommandQueue::bank, i, 0, payload.data(), payload.size()));
        ASSERT_TRUE(q.next(c));
        ASSERT_EQ(c.first, i);
        ASSERT_EQ(c.length, payload.size());
        ASSERT_EQ(std::memcmp(c.payload, payload.data(), payload.size()), 0) << "command " << i;
    }
}

TEST(CommandQueue, DropAllForgetsWhatWaits) {
    CommandQueue q;
    for (int i = 0; i < 10; ++i) q.post(CommandQueue::note, i, 1, nullptr, 0);
    q.dropAll();
    CommandQueue::Command c;
    EXPECT_FALSE(q.next(c));
    // The ring must be usable again at once, and the next command out must be this one and not a
    // leftover note.
    ASSERT_TRUE(q.post(CommandQueue::panic, 0, 0, nullptr, 0));
    ASSERT_TRUE(q.next(c));
    EXPECT_EQ(c.kind, CommandQueue::panic);
}

}  // namespace
}  // namespace vorna
