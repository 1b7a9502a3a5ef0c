// The read cache: one entry per oscillator and level.
#include "osc/read_cache.h"

namespace {

struct Entry {
    const int8_t* data;  // the key: the slot as it stood, and the WT POS; null: empty entry
    uint32_t generation;
    int32_t frames, scale_q12, pos;
    bool asked;          // read once from its samples: the next ask builds the segments
    uint32_t stamp;      // a new value whenever read changes
    TableRead read;
    int32_t buffer;      // which of the two segment buffers read's segments go to
    uint32_t last_stamp; // the stamp of the read before, whose segments the other buffer keeps
};

uint32_t g_stamp = 0;  // the last stamp given

Entry g_entries[2][TABLE_LEVELS];
// Two buffers per oscillator, each level's segments from kLevelStart[level]: a new read builds in
// the other buffer, so the read before keeps its segments for the sub-block that glides from it.
CubicSegment g_segments[2][2][FRAME_BYTES];
TableRead g_uncached;  // the read of an oscillator out of range

bool holds(const Entry& e, const TableSlotView& slot, int32_t pos) {
    return e.data == slot.data && e.generation == slot.generation && e.frames == slot.frames &&
           e.scale_q12 == slot.scale_q12 && e.pos == pos;
}

}  // namespace

const TableRead& read_cache_find(int32_t osc, const TableSlotView& slot, int32_t pos, uint64_t rate, int32_t reads,
                                 uint32_t* stamp) {
    const int32_t level = table_level(rate);
    if (uint32_t(osc) >= 2u) {
        table_read_setup_level(g_uncached, slot, pos, level);
        *stamp = ++g_stamp;  // never in the cache
        return g_uncached;
    }
    Entry& e = g_entries[osc][level];
    if (!e.data || !holds(e, slot, pos)) {
        e.last_stamp = e.read.segments ? e.stamp : 0;
        e.buffer ^= 1;
        table_read_setup_level(e.read, slot, pos, level);
        e.data = slot.data;
        e.generation = slot.generation;
        e.frames = slot.frames;
        e.scale_q12 = slot.scale_q12;
        e.pos = pos;
        e.asked = false;
        e.stamp = ++g_stamp;
    }
    if (e.read.f0 && !e.read.segments) {
        // A segment costs about one plain read of the samples, or half a blended one.
        const bool repaid = reads * (e.read.m_q15 ? 2 : 1) >= kLevelLength[level];
        if (repaid || e.asked) {
            CubicSegment* segments = g_segments[osc][e.buffer] + kLevelStart[level];
            table_read_segments(e.read, segments);
            e.read.segments = segments;
            e.stamp = ++g_stamp;
        }
        e.asked = true;
    }
    *stamp = e.stamp;
    return e.read;
}

void read_cache_reset() {
    for (Entry(&row)[TABLE_LEVELS] : g_entries)
        for (Entry& e : row) e = Entry{};
}

bool read_cache_unchanged(int32_t osc, int32_t level, uint32_t stamp) {
    return uint32_t(osc) < 2u && uint32_t(level) < uint32_t(TABLE_LEVELS) && g_entries[osc][level].stamp == stamp;
}

bool read_cache_keeps_segments(int32_t osc, int32_t level, uint32_t stamp) {
    if (uint32_t(osc) >= 2u || uint32_t(level) >= uint32_t(TABLE_LEVELS)) return false;
    const Entry& e = g_entries[osc][level];
    return stamp != 0 && (e.stamp == stamp || e.last_stamp == stamp);
}
