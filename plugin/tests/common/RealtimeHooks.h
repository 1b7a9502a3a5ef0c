// Counting heap allocations and waiting calls (locks, condition waits, sleeps) made by one thread
// while counting is on. The executable that links RealtimeHooks.cpp replaces the allocator entry
// points and the waiting calls for the whole process, libraries loaded later included.
#pragma once

#include <string>

namespace vorna::rt {

struct Counts {
    long allocations = 0;
    size_t largestAllocation = 0;  // bytes
    long waits = 0;
    std::string firstAllocation, firstWait;  // the call stacks of the first of each, as addresses
};

// Decides from a call stack whether a waiting call counts (null: every one counts). Allocations
// always count.
using WaitFilter = bool (*)(void* const* frames, int count);

// Starts counting on the calling thread.
void begin(WaitFilter filter = nullptr);
// Stops counting on the calling thread and answers what was counted.
Counts end();

}  // namespace vorna::rt
