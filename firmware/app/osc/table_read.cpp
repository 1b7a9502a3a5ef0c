// Frame pair, level and edge set-up of a table read, once per oscillator per sub-block.
#include "osc/table_read.h"

#include "osc/osc_fields.h"

namespace {

// Where frame f's edges start in the slot's edge words, and how many it has.
int32_t frame_edges(const TableSlotView& s, int32_t f, const uint32_t** at) {
    if (!s.edges || !s.edge_counts) return 0;
    int32_t first = 0;
    for (int32_t k = 0; k < f; ++k) first += s.edge_counts[k];
    *at = s.edges + first;
    const int32_t n = s.edge_counts[f];
    return n > FRAME_MAX_EDGES ? FRAME_MAX_EDGES : n;
}

// The edges of a frame pair merged by position, before the limit of FRAME_MAX_EDGES.
struct MergedEdges {
    int32_t count;
    uint32_t at[2 * FRAME_MAX_EDGES];
    int32_t gain[2 * FRAME_MAX_EDGES];
};

// Adds frame f's edges at weight w_q15 (0..32768) to m, merging equal positions.
void add_edges(MergedEdges& m, const TableSlotView& s, int32_t f, int32_t w_q15) {
    const uint32_t* words = nullptr;
    const int32_t n = frame_edges(s, f, &words);
    for (int32_t k = 0; k < n; ++k) {
        const uint32_t at = uint32_t(edge_position(words[k])) << 16;
        // Height in 1/EDGE_UNIT of full scale to Q15, weighted.
        const int32_t h = (edge_height(words[k]) * w_q15) >> 15;
        const int32_t gain = (h * ONE_Q15) / EDGE_UNIT;
        int32_t e = 0;
        while (e < m.count && m.at[e] != at) ++e;
        if (e < m.count) {
            m.gain[e] += gain;
        } else {
            m.at[e] = at;
            m.gain[e] = gain;
            ++m.count;
        }
    }
}

// The merged edges into r, at most FRAME_MAX_EDGES: when a blend of two frames brings more, the
// smallest steps are left out (each left out misses its step in the waveform, so the largest
// ones are kept).
void keep_largest_edges(MergedEdges& m, TableRead& r) {
    while (m.count > FRAME_MAX_EDGES) {
        int32_t smallest = 0;
        for (int32_t e = 1; e < m.count; ++e) {
            const int32_t a = m.gain[e] < 0 ? -m.gain[e] : m.gain[e];
            const int32_t b = m.gain[smallest] < 0 ? -m.gain[smallest] : m.gain[smallest];
            if (a < b) smallest = e;
        }
        for (int32_t e = smallest; e + 1 < m.count; ++e) {
            m.at[e] = m.at[e + 1];
            m.gain[e] = m.gain[e + 1];
        }
        --m.count;
    }
    r.edges = m.count;
    for (int32_t e = 0; e < m.count; ++e) {
        r.edge_at[e] = m.at[e];
        r.edge_gain[e] = m.gain[e];
    }
}

// Readers that read in blocks: phases first, then the reads and the mix, each a loop without
// branches.
template <bool Stereo, class R>
void block_mix_loop(const R& rd, uint32_t* phase, uint32_t rate, int32_t gl, int32_t gr, int32_t* __restrict left,
                    int32_t* __restrict right, int32_t frames) {
    uint32_t p[SUB_BLOCK];
    int32_t y[SUB_BLOCK];
    const uint32_t ph = *phase;
    linear_phases(ph, rate, p, frames);
    segment_reads(rd, p, y, frames);
    const GainQ24 l(gl), r(gr);
    for (int32_t n = 0; n < frames; ++n) left[n] += l(y[n]);
    if (Stereo)
        for (int32_t n = 0; n < frames; ++n) right[n] += r(y[n]);
    *phase = ph + uint32_t(frames) * rate;
}

template <class R>
void read_loop(const R& rd, uint32_t* phase, uint32_t rate, int32_t* out, int32_t frames) {
    if constexpr (ReadsInBlocks<R>::value) {
        uint32_t p[SUB_BLOCK];
        const uint32_t ph = *phase;
        linear_phases(ph, rate, p, frames);
        segment_reads(rd, p, out, frames);
        *phase = ph + uint32_t(frames) * rate;
    } else {
        const R local = rd;  // a copy: the stores below cannot reach it
        uint32_t ph = *phase;
        for (int32_t n = 0; n < frames; ++n) {
            out[n] = read_at(local, ph, n);
            ph += rate;
        }
        *phase = ph;
    }
}

template <bool Stereo, class R>
void read_mix_loop(const R& rd, uint32_t* phase, uint32_t rate, int32_t gl, int32_t gr, int32_t* __restrict left,
                   int32_t* __restrict right, int32_t frames) {
    if constexpr (ReadsInBlocks<R>::value) {
        block_mix_loop<Stereo>(rd, phase, rate, gl, gr, left, right, frames);
    } else {
        const R local = rd;
        uint32_t ph = *phase;
        for (int32_t n = 0; n < frames; ++n) {
            // One 64-bit multiply per side: the same value as GainQ24 (the split is for vectors).
            const int64_t y = read_at(local, ph, n);
            left[n] += int32_t((y * gl) >> 6);
            if (Stereo) right[n] += int32_t((y * gr) >> 6);
            ph += rate;
        }
        *phase = ph;
    }
}

}  // namespace

void table_read_mix_block(const TableRead& r, uint32_t* phase, uint32_t rate, int32_t gain_l, int32_t gain_r,
                          int32_t* left, int32_t* right, int32_t frames) {
    if (!r.f0) {
        *phase += rate * uint32_t(frames);
        return;
    }
    with_reader(r, [&](const auto& rd) {
        if (right) read_mix_loop<true>(rd, phase, rate, gain_l, gain_r, left, right, frames);
        else read_mix_loop<false>(rd, phase, rate, gain_l, gain_r, left, right, frames);
    });
}

void table_read_block(const TableRead& r, uint32_t* phase, uint32_t rate, int32_t* out, int32_t frames) {
    if (!r.f0) {
        for (int32_t n = 0; n < frames; ++n) out[n] = 0;
        *phase += rate * uint32_t(frames);
        return;
    }
    with_reader(r, [&](const auto& rd) { read_loop(rd, phase, rate, out, frames); });
}

void table_read_segments(const TableRead& r, CubicSegment* out) {
    const int32_t n = 1 << r.bits;
    int32_t taps[kLevelLength[0] + 3];  // taps -1 .. n + 1
    // Taps 0 .. n - 1 in one loop without wrapping (for vectors), then the wrapped ones around them.
    const int8_t* a = r.f0;
    const int8_t* b = r.f1;
    const int32_t m = r.m_q15;
    if (m) {
        for (int32_t i = 0; i < n; ++i) taps[i + 1] = a[i] * 256 + (((b[i] - a[i]) * m) >> 7);
    } else {
        for (int32_t i = 0; i < n; ++i) taps[i + 1] = a[i] * 256;
    }
    taps[0] = taps[n];
    taps[n + 1] = taps[1];
    taps[n + 2] = taps[2];  // levels hold at least 32 samples
    for (int32_t i = 0; i < n; ++i) out[i] = catmull_rom(taps[i], taps[i + 1], taps[i + 2], taps[i + 3]);
}

int32_t table_level(uint64_t rate) {
    for (int32_t level = 0; level < TABLE_LEVELS - 1; ++level)
        if (uint64_t(kLevelHarmonics[level]) * rate <= (uint64_t{1} << 31)) return level;
    return TABLE_LEVELS - 1;
}

void table_frames(int32_t frames, int32_t pos, int32_t* f0, int32_t* f1, int32_t* m_q15) {
    if (pos < 0) pos = 0;
    if (pos > 65535) pos = 65535;
    const int32_t p = pos + (pos >> 15);  // 0..65536
    const int32_t x = (frames - 1) * p;
    *f0 = x >> 16;
    *f1 = *f0 + 1 < frames ? *f0 + 1 : *f0;
    *m_q15 = *f1 == *f0 ? 0 : (x >> 1) & 0x7fff;
}

void table_read_setup(TableRead& r, const TableSlotView& slot, int32_t pos, uint64_t rate) {
    table_read_setup_level(r, slot, pos, table_level(rate));
}

void table_read_setup_level(TableRead& r, const TableSlotView& slot, int32_t pos, int32_t level) {
    r.f0 = r.f1 = nullptr;
    r.m_q15 = 0;
    r.edges = 0;
    r.segments = nullptr;
    r.glide = nullptr;
    r.level = level < 0 ? 0 : level >= TABLE_LEVELS ? TABLE_LEVELS - 1 : level;
    r.bits = kLevelBits[r.level];
    r.scale_q12 = slot.scale_q12 < 0 ? 0 : slot.scale_q12 > 0x4000 ? 0x4000 : slot.scale_q12;
    if (!slot.data || slot.frames <= 0 || slot.frames > TABLE_MAX_FRAMES) return;
    int32_t f0 = 0, f1 = 0, m = 0;
    table_frames(slot.frames, pos, &f0, &f1, &m);
    r.f0 = table_frame(slot, r.level, f0);
    r.f1 = table_frame(slot, r.level, f1);
    r.m_q15 = m;
    MergedEdges merged;
    merged.count = 0;
    add_edges(merged, slot, f0, ONE_Q15 - m);
    if (m) add_edges(merged, slot, f1, m);
    keep_largest_edges(merged, r);
}
