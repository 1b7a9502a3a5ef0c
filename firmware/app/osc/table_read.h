// Reading a table frame: frame pair and blend, level choice, Catmull-Rom taps, edges.
#pragma once

#include <stdint.h>

#include "osc/step_residual.h"
#include "wavetable/table_slot.h"

// What one oscillator reads during one sub-block (rebuilt every sub-block).
struct TableRead {
    const int8_t* f0;         // the level's samples of the first frame; null: silence
    const int8_t* f1;         // of the second frame (f0 when one frame is read)
    int32_t m_q15;            // blend towards f1, 0 when one frame is read
    int32_t level;            // 0..5
    int32_t bits;             // log2 of the level's length
    int32_t scale_q12;        // table scale, 4096 = 1.0
    int32_t edges;            // 0..FRAME_MAX_EDGES
    uint32_t edge_at[FRAME_MAX_EDGES];    // positions, phase units
    int32_t edge_gain[FRAME_MAX_EDGES];   // heights, Q15 of full scale
};

// The level whose highest harmonic stays at or below half the sample rate for an effective
// rate r (cycles per sample x 2^32): the first of 0..4 with harmonics x r <= 2^31, else 5.
int32_t table_level(uint64_t rate);

// Frame choice for WT POS pos (0..65535) on a table of frames frames: the knob is stretched to
// 0..65536 so 65535 reads the last frame alone; f0 = (frames - 1) x pos >> 16, blend Q15.
void table_frames(int32_t frames, int32_t pos, int32_t* f0, int32_t* f1, int32_t* m_q15);

// Sets r up for slot at WT POS pos and effective rate (the largest unison rate times the sync
// factor). An empty or malformed slot gives r.f0 = null (silence).
void table_read_setup(TableRead& r, const TableSlotView& slot, int32_t pos, uint64_t rate);

// Catmull-Rom through four taps (already x 256), 12-bit u.
inline int32_t cr_taps(int32_t tm1, int32_t t0, int32_t t1, int32_t t2, int32_t u) {
    const int32_t c1 = (t1 - tm1) >> 1;
    const int32_t c2 = (2 * tm1 - 5 * t0 + 4 * t1 - t2) >> 1;
    const int32_t c3 = (3 * (t0 - t1) + t2 - tm1) >> 1;
    return cubic_q12(t0, c1, c2, c3, u);
}

// The frame (pair) at phase ph, before scale: Q15 where a stored 128 would be 1.0.
inline int32_t frame_read(const TableRead& r, uint32_t ph) {
    const uint32_t mask = (1u << r.bits) - 1;
    const uint32_t i = ph >> (32 - r.bits);
    const int32_t u = int32_t((ph >> (20 - r.bits)) & 0xfff);
    const uint32_t im1 = (i - 1) & mask, i1 = (i + 1) & mask, i2 = (i + 2) & mask;
    const int8_t* a = r.f0;
    if (r.m_q15 == 0) return cr_taps(a[im1] * 256, a[i] * 256, a[i1] * 256, a[i2] * 256, u);
    const int8_t* b = r.f1;
    const int32_t m = r.m_q15;
    return cr_taps(a[im1] * 256 + (((b[im1] - a[im1]) * m) >> 7), a[i] * 256 + (((b[i] - a[i]) * m) >> 7),
                   a[i1] * 256 + (((b[i1] - a[i1]) * m) >> 7), a[i2] * 256 + (((b[i2] - a[i2]) * m) >> 7), u);
}

// Edges at phase ph, Q15 of full scale.
inline int32_t edges_read(const TableRead& r, uint32_t ph) {
    int64_t s = 0;
    for (int32_t e = 0; e < r.edges; ++e)
        s += int64_t(r.edge_gain[e]) * step_q15(r.level, r.bits, ph - r.edge_at[e]);
    return int32_t(s >> 15);
}

// One sample at phase ph, Q15: the frames times the table scale, plus the edges.
inline int32_t table_read(const TableRead& r, uint32_t ph) {
    if (!r.f0) return 0;
    return ((frame_read(r, ph) * r.scale_q12) >> 12) + edges_read(r, ph);
}

// Readers of a set-up table read for the block loops, each a copy of what it reads (so a loop
// storing its samples cannot make it reload anything): FrameRead for a frame with no edges
// (Blend: two frames), EdgeRead for every case. All give table_read's value.
template <bool Blend>
struct FrameRead {
    const int8_t* a;
    const int8_t* b;
    int32_t m, scale, ush;
    uint32_t mask;
    explicit FrameRead(const TableRead& r)
        : a(r.f0), b(r.f1), m(r.m_q15), scale(r.scale_q12), ush(20 - r.bits), mask((1u << r.bits) - 1) {}
    int32_t operator()(uint32_t ph) const {
        const uint32_t q = ph >> ush;  // index and 12-bit fraction from one shift
        const uint32_t i = q >> 12;
        const int32_t u = int32_t(q & 0xfff);
        const uint32_t im1 = (i - 1) & mask, i1 = (i + 1) & mask, i2 = (i + 2) & mask;
        int32_t tm1 = a[im1] * 256, t0 = a[i] * 256, t1 = a[i1] * 256, t2 = a[i2] * 256;
        if (Blend) {
            tm1 += ((b[im1] - a[im1]) * m) >> 7;
            t0 += ((b[i] - a[i]) * m) >> 7;
            t1 += ((b[i1] - a[i1]) * m) >> 7;
            t2 += ((b[i2] - a[i2]) * m) >> 7;
        }
        return (cr_taps(tm1, t0, t1, t2, u) * scale) >> 12;
    }
};

struct EdgeRead {
    TableRead r;
    explicit EdgeRead(const TableRead& x) : r(x) {}
    int32_t operator()(uint32_t ph) const { return table_read(r, ph); }
};

// Calls f with the reader that fits r: f(FrameRead<false>), f(FrameRead<true>) or f(EdgeRead).
template <class F>
inline void with_reader(const TableRead& r, F&& f) {
    if (!r.f0 || r.edges) f(EdgeRead(r));
    else if (r.m_q15) f(FrameRead<true>(r));
    else f(FrameRead<false>(r));
}

// The unwarped reads of one unison voice over a sub-block (the fast path: one loop per case of
// blend and edges, no branching per sample); advances *phase by rate per sample.
void table_read_block(const TableRead& r, uint32_t* phase, uint32_t rate, int32_t* out, int32_t frames);
