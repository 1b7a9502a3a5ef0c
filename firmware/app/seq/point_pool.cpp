// The shared pool of points: lookups bisect a lane's sorted points; inserting or removing a
// point moves every later point of the pool by one place.
#include "point_pool.h"

namespace {

int32_t first_index(const Lane& l) {
    int32_t first = 0;
    // A lane's start is not stored but summed from the counts before it, so changing one count
    // moves the start of every later lane. A pointer from lane_points goes stale when an earlier
    // lane grows or shrinks.
    for (int32_t i = 0; i < lane_index(l); ++i) first += seq().lanes[i].count;
    return first;
}

int32_t pool_used() {
    int32_t used = 0;
    for (const Lane& l : seq().lanes) used += l.count;
    return used;
}

// Moves the pool from index `from` on by `shift` places (up when positive).
void shift_pool(int32_t from, int32_t shift) {
    SeqPoint* pool = seq().pool;
    // The used size comes from the counts, so callers must shift before they change a count, or
    // the wrong stretch moves.
    int32_t used = pool_used();
    // Moving up copies from the end and moving down from the front, so no point is overwritten
    // before it has been copied.
    if (shift > 0)
        for (int32_t i = used - 1; i >= from; --i) pool[i + shift] = pool[i];
    else
        for (int32_t i = from; i < used; ++i) pool[i + shift] = pool[i];
}

}  // namespace

SeqPoint* lane_points(const Lane& l) { return seq().pool + first_index(l); }

int32_t pool_free() { return SEQ_POOL_POINTS - pool_used(); }

int32_t points_below(const Lane& l, int32_t t) {
    const SeqPoint* p = lane_points(l);
    // The bisection ends at the first point not below t: with ticks 0, 96 and 192, t = 96 gives 1
    // and t = 97 gives 2.
    int32_t lo = 0, hi = l.count;
    while (lo < hi) {
        int32_t mid = (lo + hi) / 2;
        if (p[mid].tick < t) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

bool open_points(Lane& l, int32_t index, int32_t n) {
    if (n > pool_free()) return false;
    // The opened places still hold old data until the caller fills them.
    shift_pool(first_index(l) + index, n);
    l.count += n;
    advance_version();
    return true;
}

int32_t put_point(Lane& l, int32_t tick, int32_t value) {
    int32_t k = points_below(l, tick);
    SeqPoint* p = lane_points(l);
    if (k == l.count || p[k].tick != tick) {
        // p stays valid after this, because room opened inside a lane does not move that lane's
        // start.
        if (!open_points(l, k, 1)) return -1;
        p[k].tick = uint16_t(tick);
    }
    p[k].value = uint16_t(value);
    advance_version();
    return k;
}

void remove_point(Lane& l, int32_t index) {
    shift_pool(first_index(l) + index + 1, -1);
    --l.count;
    advance_version();
}

void keep_first_points(Lane& l, int32_t n) {
    // With 5 points and n = 2 the shift is -3: the later lanes close up over the dropped points.
    shift_pool(first_index(l) + l.count, n - l.count);
    l.count = n;
    advance_version();
}

void erase_ticks(Lane& l, int32_t a, int32_t b) {
    int32_t from = points_below(l, a);
    int32_t to = points_below(l, b + 1);
    if (to > from) {
        shift_pool(first_index(l) + to, from - to);
        l.count -= to - from;
    }
    advance_version();
}

void erase_span(Lane& l, int64_t from, int64_t to) {
    int32_t n = lane_ticks(l);
    int32_t a = loop_tick(from, n), b = loop_tick(to, n);
    // In a loop of 384 a span from 380 to 388 gives a = 380 and b = 4, so 380 to 383 and 0 to 4
    // are erased separately.
    if (a <= b) {
        erase_ticks(l, a, b);
    } else {
        erase_ticks(l, a, n - 1);
        erase_ticks(l, 0, b);
    }
}
