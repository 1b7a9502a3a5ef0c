// Allocation and waiting-call hooks. The allocator entry points forward to glibc's own
// (__libc_malloc and friends); the waiting calls forward to the next definition (dlsym RTLD_NEXT),
// looked up before main runs.
#include "RealtimeHooks.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

extern "C" {
// Counts the heap allocations and waiting calls a thread makes between begin and end, by defining
// the allocator, lock, wait and sleep functions itself. Each allocating or waiting replacement
// first reports to noteAllocation or noteWait, which update the calling thread's own t_state, and
// then passes the call on. The first stack of each kind is kept as raw addresses and becomes text
// only in end, after counting has stopped. The looked-up waiting functions are shared by all
// threads through real.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace vorna::rt {

namespace {

constexpr int kFrames = 48;

// Plain data, so that the thread-local needs no construction (which could itself allocate).
struct ThreadState {
    bool counting;
    bool inside;  // a hook is running: its own calls are not counted
    WaitFilter filter;
    long allocations, waits;
    size_t largestAllocation;
    // Filled for the first allocation only; allocationDepth says how many entries are valid.
    void* allocationFrames[kFrames];
    int allocationDepth;
    void* waitFrames[kFrames];
    int waitDepth;
};

thread_local ThreadState t_state;

// One line per frame: module, symbol when exported, offset (addr2line finds the rest).
std::string describe(void* const* frames, int n) {
    std::string s;
    // backtrace_symbols answers one malloc'ed block that holds the strings as well, so the single
    // free below releases everything. If it fails, the text stays empty.
    char** names = n > 0 ? backtrace_symbols(frames, n) : nullptr;
    for (int i = 0; i < n && names != nullptr; ++i) s += std::string("\n    ") + names[i];
    std::free(names);
    return s;
}

// Returns after one test while the thread is not counting. The hooks report before they allocate,
// so a request that then fails is counted too.
void noteAllocation(size_t bytes) {
    ThreadState& t = t_state;
    if (!t.counting || t.inside) return;
    // backtrace may itself allocate or lock; with this flag set, those nested hooks return at once
    // and add nothing to the counts.
    t.inside = true;
    if (bytes > t.largestAllocation) t.largestAllocation = bytes;
    if (t.allocations++ == 0) t.allocationDepth = backtrace(t.allocationFrames, kFrames);
    t.inside = false;
}

void noteWait() {
    ThreadState& t = t_state;
    if (!t.counting || t.inside) return;
    t.inside = true;
    // The filter needs the stack of each call, so it is taken into a local buffer and copied to
    // waitFrames only for the first call that passes. A rejected call leaves neither a count nor a
    // stack.
    void* frames[kFrames];
    const int n = backtrace(frames, kFrames);
    if (t.filter == nullptr || t.filter(frames, n)) {
        if (t.waits++ == 0) {
            for (int i = 0; i < n; ++i) t.waitFrames[i] = frames[i];
            t.waitDepth = n;
        }
    }
    t.inside = false;
}

template <typename F>
F next(const char* name) {
    // RTLD_NEXT searches the objects after this one, so it finds the library's function and not
    // the hook of the same name below, which would end up calling itself.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using MutexLock = int (*)(pthread_mutex_t*);
using MutexTimedLock = int (*)(pthread_mutex_t*, const timespec*);
using RwLock = int (*)(pthread_rwlock_t*);
using CondWait = int (*)(pthread_cond_t*, pthread_mutex_t*);
using CondTimedWait = int (*)(pthread_cond_t*, pthread_mutex_t*, const timespec*);
using SemWait = int (*)(sem_t*);
using SemTimedWait = int (*)(sem_t*, const timespec*);
using NanoSleep = int (*)(const timespec*, timespec*);
using USleep = int (*)(useconds_t);

struct Next {
    MutexLock mutexLock = next<MutexLock>("pthread_mutex_lock");
    MutexTimedLock mutexTimedLock = next<MutexTimedLock>("pthread_mutex_timedlock");
    RwLock rdLock = next<RwLock>("pthread_rwlock_rdlock");
    RwLock wrLock = next<RwLock>("pthread_rwlock_wrlock");
    CondWait condWait = next<CondWait>("pthread_cond_wait");
    CondTimedWait condTimedWait = next<CondTimedWait>("pthread_cond_timedwait");
    SemWait semWait = next<SemWait>("sem_wait");
    SemTimedWait semTimedWait = next<SemTimedWait>("sem_timedwait");
    NanoSleep nanoSleep = next<NanoSleep>("nanosleep");
    USleep uSleep = next<USleep>("usleep");
};

Next& real() {
    // Constructed by whichever comes first: g_warm, or a hooked waiting call made earlier during
    // start-up.
    static Next n;
    return n;
}

// Looked up and the unwinder loaded before main, while nothing counts.
struct Warm {
    Warm() {
        real();
        void* frames[4];
        backtrace(frames, 4);
    }
} g_warm;

}  // namespace

void begin(WaitFilter filter) {
    ThreadState& t = t_state;
    t.allocations = t.waits = 0;
    t.largestAllocation = 0;
    // Zero depths are enough to mark both stacks as empty, so the frame arrays are not cleared.
    t.allocationDepth = t.waitDepth = 0;
    t.filter = filter;
    t.counting = true;
}

Counts end() {
    ThreadState& t = t_state;
    // Must come first: describe builds strings, and their allocations would otherwise be added to
    // the result.
    t.counting = false;
    Counts c;
    c.allocations = t.allocations;
    c.largestAllocation = t.largestAllocation;
    c.waits = t.waits;
    c.firstAllocation = describe(t.allocationFrames, t.allocationDepth);
    c.firstWait = describe(t.waitFrames, t.waitDepth);
    return c;
}

}  // namespace vorna::rt

using vorna::rt::noteAllocation;
using vorna::rt::noteWait;
using vorna::rt::real;

extern "C" {

void* malloc(size_t n) {
    noteAllocation(n);
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    // The product is only for the record; the two factors are passed on separately, so that glibc
    // makes its own overflow check.
    noteAllocation(n * size);
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    // Records the whole new size, even when the block shrinks or can grow in place.
    noteAllocation(n);
    return __libc_realloc(p, n);
}
void* memalign(size_t alignment, size_t n) {
    noteAllocation(n);
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
    noteAllocation(n);
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    noteAllocation(n);
    void* p = __libc_memalign(alignment, n);
    // Failure is reported by the return value, and *out is left as it was.
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}

int pthread_mutex_lock(pthread_mutex_t* m) {
    // Counts every call, contended or not: the hook does not know whether the lock would really
    // block.
    noteWait();
    return real().mutexLock(m);
}
int pthread_mutex_timedlock(pthread_mutex_t* m, const timespec* t) {
    noteWait();
    return real().mutexTimedLock(m, t);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* l) {
    noteWait();
    return real().rdLock(l);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* l) {
    noteWait();
    return real().wrLock(l);
}
int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m) {
    noteWait();
    return real().condWait(c, m);
}
int pthread_cond_timedwait(pthread_cond_t* c, pthread_mutex_t* m, const timespec* t) {
    noteWait();
    return real().condTimedWait(c, m, t);
}
int sem_wait(sem_t* s) {
    noteWait();
    return real().semWait(s);
}
int sem_timedwait(sem_t* s, const timespec* t) {
    noteWait();
    return real().semTimedWait(s, t);
}
int nanosleep(const timespec* t, timespec* rest) {
    noteWait();
    return real().nanoSleep(t, rest);
}
int usleep(useconds_t us) {
    noteWait();
    return real().uSleep(us);
}

}  // extern "C"

void* operator new(size_t n) {
    // Goes to __libc_malloc directly, since a call to malloc above would count the same allocation
    // twice. Zero bytes are raised to one, because operator new must answer a non-null pointer.
    noteAllocation(n);
    if (void* p = __libc_malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) {
    noteAllocation(n);
    if (void* p = __libc_malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    noteAllocation(n);
    // A failed allocation reaches the caller as null here, not as an exception.
    return __libc_malloc(n == 0 ? 1 : n);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    noteAllocation(n);
    return __libc_malloc(n == 0 ? 1 : n);
}
void* operator new(size_t n, std::align_val_t a) {
    noteAllocation(n);
    if (void* p = __libc_memalign(size_t(a), n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n, std::align_val_t a) {
    noteAllocation(n);
    if (void* p = __libc_memalign(size_t(a), n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
// All forms can share free, because glibc's free accepts blocks from __libc_malloc and
// __libc_memalign alike. Releasing memory is not counted.
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
void operator delete(void* p, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { free(p); }
