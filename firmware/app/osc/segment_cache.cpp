// The segment cache: one entry per oscillator and level, built on demand.
#include "osc/segment_cache.h"

namespace {

struct Key {
    const int8_t* f0;  // null: nothing
    const int8_t* f1;
    int32_t m_q15;
    uint32_t generation;
};

bool same(const Key& a, const Key& b) {
    return a.f0 == b.f0 && a.f1 == b.f1 && a.m_q15 == b.m_q15 && a.generation == b.generation;
}

struct Entry {
    Key built;  // what the entry's segments are of
    Key asked;  // the last frame asked for and read from its samples
};

Entry g_entries[2][TABLE_LEVELS];
CubicSegment g_segments[2][FRAME_BYTES];  // each level's segments from kLevelStart[level]

}  // namespace

const CubicSegment* segment_cache_find(int32_t osc, const TableRead& r, uint32_t generation, int32_t reads) {
    if (uint32_t(osc) >= 2u || !r.f0 || uint32_t(r.level) >= uint32_t(TABLE_LEVELS)) return nullptr;
    Entry& e = g_entries[osc][r.level];
    CubicSegment* segments = g_segments[osc] + kLevelStart[r.level];
    const Key key{r.f0, r.f1, r.m_q15, generation};
    if (same(e.built, key)) return segments;
    // A segment costs about one plain read of the samples, or half a blended one.
    const bool repaid = reads * (r.m_q15 ? 2 : 1) >= kLevelLength[r.level];
    if (!repaid && !same(e.asked, key)) {
        e.asked = key;
        return nullptr;
    }
    table_read_segments(r, segments);
    e.built = key;
    return segments;
}
