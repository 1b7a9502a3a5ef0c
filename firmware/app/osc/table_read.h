// Reading a table frame: frame pair and blend, level choice, Catmull-Rom taps, edges.
#pragma once

#include <stdint.h>

#include "fixed.h"
#include "osc/step_residual.h"
#include "wavetable/table_slot.h"

struct FrameGlide;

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
    const CubicSegment* segments;         // the frame's segments when built, else null
    const FrameGlide* glide;              // while WT POS moves across the sub-block, else null
};

// WT POS moving across a sub-block: the read of the previous sub-block's position fades into
// this one's (the read the glide hangs on), sample n by w_q16[n] of the way; the last sample
// reads this position alone.
struct FrameGlide {
    TableRead from;            // its own glide null; its segments only while the read cache keeps them
    int32_t w_q16[SUB_BLOCK];  // 0..65536 (65536 at the last sample)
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
// The same at a level (0..5) chosen already.
void table_read_setup_level(TableRead& r, const TableSlotView& slot, int32_t pos, int32_t level);

// Catmull-Rom through four taps (already x 256), 12-bit u.
inline int32_t cr_taps(int32_t tm1, int32_t t0, int32_t t1, int32_t t2, int32_t u) {
    return segment_at(catmull_rom(tm1, t0, t1, t2), u);
}

// Tap i of the frame (pair), wrapped to the level: a stored sample x 256, blended towards f1.
inline int32_t frame_tap(const TableRead& r, uint32_t i) {
    i &= (1u << r.bits) - 1;
    const int32_t a = r.f0[i] * 256;
    return r.m_q15 ? a + (((r.f1[i] - r.f0[i]) * r.m_q15) >> 7) : a;
}

// The frame (pair) at phase ph, before scale: Q15 where a stored 128 would be 1.0.
inline int32_t frame_read(const TableRead& r, uint32_t ph) {
    const uint32_t i = ph >> (32 - r.bits);
    const int32_t u = int32_t((ph >> (20 - r.bits)) & 0xfff);
    return cr_taps(frame_tap(r, i - 1), frame_tap(r, i), frame_tap(r, i + 1), frame_tap(r, i + 2), u);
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

// The fade of a glide's sample from a (the earlier position's read) to b, w_q16 of the way.
inline int32_t glide_at(int32_t a, int32_t b, int32_t w_q16) { return a + int32_t((int64_t(b) - a) * w_q16 >> 16); }

// table_read for sample n of the sub-block, following a glide.
inline int32_t table_read_at(const TableRead& r, uint32_t ph, int32_t n) {
    const int32_t to = table_read(r, ph);
    if (!r.glide || !r.f0) return to;
    const int32_t from = table_read(r.glide->from, ph);
    return glide_at(from, to, r.glide->w_q16[n]);
}

// The Catmull-Rom segments of r's frame (pair) at its level, 1 << r.bits of them: reading them
// gives frame_read's values for a fraction of the work per sample.
void table_read_segments(const TableRead& r, CubicSegment* out);

// Readers of a set-up table read for the block loops, each a copy of what it reads (so a loop
// storing its samples cannot make it reload anything). All give table_read's value.

// A frame (Blend: a pair) without edges, from its stored samples.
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

// A frame (pair) without edges, from its segments (r.segments).
struct SegmentRead {
    const CubicSegment* seg;
    int32_t scale, ush;
    explicit SegmentRead(const TableRead& r) : seg(r.segments), scale(r.scale_q12), ush(20 - r.bits) {}
    int32_t operator()(uint32_t ph) const {
        const uint32_t q = ph >> ush;
        return (segment_at(seg[q >> 12], int32_t(q & 0xfff)) * scale) >> 12;
    }
};

// The phases of a voice's samples over a block: ph, then a step of rate each.
inline void linear_phases(uint32_t ph, uint32_t rate, uint32_t* __restrict p, int32_t frames) {
    for (int32_t n = 0; n < frames; ++n) p[n] = ph + uint32_t(n) * rate;
}

// SegmentRead's values at phases p[0 .. frames-1], for the loops that work out their phases first:
// a loop without branches, so the reads of a sub-block go four at a time where the target has
// vectors.
inline void segment_reads(const SegmentRead& rd, const uint32_t* __restrict p, int32_t* __restrict y, int32_t frames) {
    const CubicSegment* seg = rd.seg;
    const int32_t scale = rd.scale, ush = rd.ush;
    for (int32_t n = 0; n < frames; ++n) {
        const uint32_t q = p[n] >> ush;
        y[n] = (segment_at(seg[q >> 12], int32_t(q & 0xfff)) * scale) >> 12;
    }
}

// Any of those plus the frame's edges.
template <class Frame>
struct EdgeRead {
    Frame frame;
    const CubicSegment* steps;  // the level's band-limited step
    int32_t ush, edges;
    uint32_t at[FRAME_MAX_EDGES];
    int32_t gain[FRAME_MAX_EDGES];
    explicit EdgeRead(const TableRead& r)
        : frame(r), steps(kStepCubics.e + kLevelStart[r.level]), ush(20 - r.bits), edges(r.edges) {
        for (int32_t e = 0; e < FRAME_MAX_EDGES; ++e) {
            at[e] = e < r.edges ? r.edge_at[e] : 0;
            gain[e] = e < r.edges ? r.edge_gain[e] : 0;
        }
    }
    int32_t operator()(uint32_t ph) const {
        int64_t s = 0;
        for (int32_t e = 0; e < edges; ++e) {
            const uint32_t q = (ph - at[e]) >> ush;
            s += int64_t(gain[e]) * segment_at(steps[q >> 12], int32_t(q & 0xfff));
        }
        return frame(ph) + int32_t(s >> 15);
    }
};

// Any set-up, read in place one sample at a time.
struct PlainRead {
    const TableRead& r;
    int32_t operator()(uint32_t ph) const { return table_read(r, ph); }
};

// A gliding read whose two positions both read from segments (From, To: SegmentRead or
// EdgeRead<SegmentRead>), sample n of the sub-block at a time through read_at.
template <class From, class To>
struct GlideSegmentRead {
    From from;
    To to;
    const int32_t* w_q16;
    explicit GlideSegmentRead(const TableRead& r) : from(r.glide->from), to(r), w_q16(r.glide->w_q16) {}
    __attribute__((always_inline)) int32_t at(uint32_t ph, int32_t n) const;
};

// The band-limited step of edge e of rd at phase ph, Q15.
inline int32_t edge_step(const EdgeRead<SegmentRead>& rd, int32_t e, uint32_t ph) {
    const uint32_t q = (ph - rd.at[e]) >> rd.ush;
    return segment_at(rd.steps[q >> 12], int32_t(q & 0xfff));
}

// segment_reads of a frame with edges: the frame's reads in one loop, then each edge's steps over
// the phases in one loop (the sums of the steps are the same in any order).
inline void segment_reads(const EdgeRead<SegmentRead>& rd, const uint32_t* __restrict p, int32_t* __restrict y,
                          int32_t frames) {
    segment_reads(rd.frame, p, y, frames);
    if (rd.edges == 0) return;
    int64_t s[SUB_BLOCK];  // the first edge's steps, then the others' added
    for (int32_t n = 0; n < frames; ++n) s[n] = int64_t(rd.gain[0]) * edge_step(rd, 0, p[n]);
    for (int32_t e = 1; e < rd.edges; ++e) {
        const int64_t gain = rd.gain[e];
        for (int32_t n = 0; n < frames; ++n) s[n] += gain * edge_step(rd, e, p[n]);
    }
    for (int32_t n = 0; n < frames; ++n) y[n] += int32_t(s[n] >> 15);
}

// segment_reads of a glide: both positions' reads, then the fade.
template <class From, class To>
inline void segment_reads(const GlideSegmentRead<From, To>& rd, const uint32_t* __restrict p, int32_t* __restrict y,
                          int32_t frames) {
    int32_t a[SUB_BLOCK];
    segment_reads(rd.from, p, a, frames);
    segment_reads(rd.to, p, y, frames);
    for (int32_t n = 0; n < frames; ++n) y[n] = glide_at(a[n], y[n], rd.w_q16[n]);
}

// Whether two reads' edges stand at the same places on the same level (a glide within one frame
// pair): their steps are then the same, only their heights differ.
inline bool same_edges(const EdgeRead<SegmentRead>& a, const EdgeRead<SegmentRead>& b) {
    if (a.edges != b.edges || a.steps != b.steps || a.ush != b.ush) return false;
    for (int32_t e = 0; e < a.edges; ++e)
        if (a.at[e] != b.at[e]) return false;
    return true;
}

// A glide between two positions with edges: where their edges stand at the same places each step
// is worked out once for both.
inline void segment_reads(const GlideSegmentRead<EdgeRead<SegmentRead>, EdgeRead<SegmentRead>>& rd,
                          const uint32_t* __restrict p, int32_t* __restrict y, int32_t frames) {
    if (rd.to.edges == 0 || !same_edges(rd.from, rd.to)) {
        segment_reads<EdgeRead<SegmentRead>, EdgeRead<SegmentRead>>(rd, p, y, frames);
        return;
    }
    int32_t a[SUB_BLOCK];
    segment_reads(rd.from.frame, p, a, frames);
    segment_reads(rd.to.frame, p, y, frames);
    int64_t sa[SUB_BLOCK], sb[SUB_BLOCK];  // the first edge's steps, then the others' added
    for (int32_t n = 0; n < frames; ++n) {
        const int64_t step = edge_step(rd.to, 0, p[n]);
        sa[n] = rd.from.gain[0] * step;
        sb[n] = rd.to.gain[0] * step;
    }
    for (int32_t e = 1; e < rd.to.edges; ++e) {
        const int64_t ga = rd.from.gain[e], gb = rd.to.gain[e];
        for (int32_t n = 0; n < frames; ++n) {
            const int64_t step = edge_step(rd.to, e, p[n]);
            sa[n] += ga * step;
            sb[n] += gb * step;
        }
    }
    for (int32_t n = 0; n < frames; ++n)
        y[n] = glide_at(a[n] + int32_t(sa[n] >> 15), y[n] + int32_t(sb[n] >> 15), rd.w_q16[n]);
}

template <class From, class To>
__attribute__((always_inline)) inline int32_t GlideSegmentRead<From, To>::at(uint32_t ph, int32_t n) const {
    return glide_at(from(ph), to(ph), w_q16[n]);
}

// The readers that segment_reads reads a sub-block's worth of phases with: the block loops work
// out their phases first for these.
template <class R>
struct ReadsInBlocks {
    static constexpr bool value = false;
};
template <>
struct ReadsInBlocks<SegmentRead> {
    static constexpr bool value = true;
};
template <>
struct ReadsInBlocks<EdgeRead<SegmentRead>> {
    static constexpr bool value = true;
};
template <class From, class To>
struct ReadsInBlocks<GlideSegmentRead<From, To>> {
    static constexpr bool value = true;
};

// An empty slot.
struct SilentRead {
    int32_t operator()(uint32_t) const { return 0; }
};

// What reader rd gives for sample n of the sub-block at phase ph: readers of a position that
// holds read the same for every sample.
template <class R>
__attribute__((always_inline)) inline int32_t read_at(const R& rd, uint32_t ph, int32_t) {
    return rd(ph);
}
inline int32_t read_at(const PlainRead& rd, uint32_t ph, int32_t n) { return table_read_at(rd.r, ph, n); }
template <class From, class To>
__attribute__((always_inline)) inline int32_t read_at(const GlideSegmentRead<From, To>& rd, uint32_t ph, int32_t n) {
    return rd.at(ph, n);
}

// Calls f with the reader that fits r.
template <class F>
inline void with_reader(const TableRead& r, F&& f) {
    if (!r.f0) f(SilentRead{});
    else if (r.glide) {
        const TableRead& from = r.glide->from;
        if (!from.f0 || !from.segments || !r.segments) f(PlainRead{r});
        else if (from.edges || r.edges) f(GlideSegmentRead<EdgeRead<SegmentRead>, EdgeRead<SegmentRead>>(r));
        else f(GlideSegmentRead<SegmentRead, SegmentRead>(r));
    }
    else if (r.edges) {
        if (r.segments) f(EdgeRead<SegmentRead>(r));
        else if (r.m_q15) f(EdgeRead<FrameRead<true>>(r));
        else f(EdgeRead<FrameRead<false>>(r));
    } else if (r.segments) f(SegmentRead(r));
    else if (r.m_q15) f(FrameRead<true>(r));
    else f(FrameRead<false>(r));
}

// The unwarped reads of one unison voice over a sub-block (the fast path: one loop per case of
// blend and edges, no branching per sample); advances *phase by rate per sample. frames: 1 ..
// SUB_BLOCK.
void table_read_block(const TableRead& r, uint32_t* phase, uint32_t rate, int32_t* out, int32_t frames);

// table_read_block's samples (Q15) times the gains (Q15) added straight into the bus pair as Q24;
// right null: the left side only.
void table_read_mix_block(const TableRead& r, uint32_t* phase, uint32_t rate, int32_t gain_l, int32_t gain_r,
                          int32_t* left, int32_t* right, int32_t frames);
