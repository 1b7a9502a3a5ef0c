// Thinning by recursive subdivision (Ramer-Douglas-Peucker) with an explicit stack of 64
// segments: a segment keeps its farthest point when that lies beyond the tolerance and is split
// there; a segment that would overflow the stack keeps all its points.
#include "thin.h"

#include "lane_finish.h"
#include "point_pool.h"

namespace {

constexpr int32_t kStackSegments = 64;

struct Segment {
    int32_t a, b;
};

struct Kept {
    uint32_t bits[(SEQ_POOL_POINTS + 31) / 32];
    void keep(int32_t i) { bits[i / 32] |= 1u << (i % 32); }
    bool has(int32_t i) const { return (bits[i / 32] >> (i % 32) & 1u) != 0; }
};

int64_t deviation(const SeqPoint& p, const SeqPoint& a, const SeqPoint& b) {
    int64_t dt = b.tick - a.tick;
    if (dt == 0) dt = 1;
    int64_t line = int64_t(p.tick - a.tick) * (b.value - a.value) / dt;
    int64_t d = int64_t(p.value) - a.value - line;
    return d < 0 ? -d : d;
}

// Marks the points of the lane that the curve keeps.
void mark_kept(const SeqPoint* p, int32_t n, uint32_t tolerance, Kept& kept) {
    Segment stack[kStackSegments];
    int32_t depth = 0;
    kept.keep(0);
    kept.keep(n - 1);
    stack[depth++] = {0, n - 1};
    while (depth > 0) {
        Segment s = stack[--depth];
        if (s.b <= s.a + 1) continue;
        int64_t largest = 0;
        int32_t m = s.a + 1;
        for (int32_t i = s.a + 1; i < s.b; ++i) {
            int64_t d = deviation(p[i], p[s.a], p[s.b]);
            if (d > largest) largest = d, m = i;
        }
        if (uint64_t(largest) <= tolerance) continue;
        kept.keep(m);
        if (depth + 2 <= kStackSegments) {
            stack[depth++] = {s.a, m};
            stack[depth++] = {m, s.b};
        } else {
            for (int32_t i = s.a + 1; i < s.b; ++i) kept.keep(i);
        }
    }
}

void thin_lane(Lane& l, uint32_t tolerance) {
    Kept kept = {};
    SeqPoint* p = lane_points(l);
    mark_kept(p, l.count, tolerance, kept);
    int32_t n = 0;
    for (int32_t i = 0; i < l.count; ++i)
        if (kept.has(i)) p[n++] = p[i];
    keep_first_points(l, n);
    l.last_applied = SEQ_NONE;
}

}  // namespace

int32_t thin_lanes(int32_t tolerance) {
    finish_all_lanes();
    uint32_t limit = tolerance < 0 ? 0 : uint32_t(tolerance);
    int32_t total = 0;
    for (Lane& l : seq().lanes) {
        if (lane_is_parameter(l) && !l.stepped && l.count > 2) thin_lane(l, limit);
        total += l.count;
    }
    return total;
}
