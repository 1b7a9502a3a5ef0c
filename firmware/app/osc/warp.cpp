// Warp constants per sub-block and the warped read per sample, with step corrections at jumps.
#include "osc/warp.h"

#include "bytes.h"
#include "fixed.h"
#include "osc/osc_fields.h"

namespace {

constexpr uint32_t HALF = 0x80000000u;

// a (Q15) as Q30 and its powers, Q30.
uint32_t pow_q30(int32_t a, int32_t k) {
    const uint32_t x = uint32_t(a) << 15;
    uint32_t y = x;
    for (int32_t i = 1; i < k; ++i) y = mul_shr_u(y, x, 30);
    return y;
}

// The polynomial step correction t^2 h / 2 for a sample at distance d (less than one increment)
// from a jump of height h, t = 1 - d / inc. Added before the jump, subtracted after it.
int32_t step_fix(uint32_t d, uint32_t inc, int32_t h) {
    const uint32_t t = (0x40000000u - div_q30(d, inc)) >> 15;  // Q15
    return int32_t((int64_t((t * t) >> 15) * h) >> 16);
}

// Corrections for a jump h at phase at, for a sample at ph with increment inc.
int32_t step_at(uint32_t ph, uint32_t inc, uint32_t at, int32_t h) {
    if (h == 0) return 0;
    const uint32_t before = at - ph, after = ph - at;
    if (after < inc) return -step_fix(after, inc, h);
    if (before != 0 && before < inc) return step_fix(before, inc, h);
    return 0;
}

int32_t large(int32_t h) { return h > 64 || h < -64 ? h : 0; }

// BEND on the first half: y = b p / ((4b - 2) p + 1 - b) for p in 0..0.5 (phase units), with
// two 32-bit divisions for a 31-bit quotient.
uint32_t bend_half(uint32_t b, int32_t c, uint32_t p) {
    const uint32_t den = uint32_t(int32_t(65536 - b) + int32_t((int64_t(c) * p) >> 32));
    const uint32_t n1 = b * (p >> 16);
    const uint32_t q1 = n1 / den, r1 = n1 % den;
    const uint32_t n2 = (r1 << 15) + ((b * (p & 0xffff)) >> 1);
    return (q1 << 16) + ((n2 / den) << 1);
}

// ASYM's map: 0..b to 0..0.5, b..1 to 0.5..1.
uint32_t asym(const WarpSetup& w, uint32_t x) {
    if (x < w.b_phase) return uint32_t((uint64_t(x) * w.k1_q24) >> 24);
    return HALF + uint32_t((uint64_t(x - w.b_phase) * w.k2_q24) >> 24);
}

// REMAP's pulled phase for step parity odd.
uint32_t remap(uint32_t ph, bool odd, int32_t a) {
    if (odd) return ph + uint32_t((uint64_t(0u - ph) * uint32_t(a)) >> 15);
    return uint32_t((uint64_t(ph) * uint32_t(ONE_Q15 - a)) >> 15);
}

void set_breakpoint(WarpSetup& w, uint32_t b_q16) {
    w.b_q16 = b_q16;
    w.b_phase = b_q16 << 16;
    w.k1_q24 = udiv64(uint64_t{1} << 55, w.b_phase);
    w.k2_q24 = udiv64(uint64_t{1} << 55, 0u - w.b_phase);
}

// The sync ratio at sample n of the sub-block (it moves from the start's to the end's).
inline uint32_t sync_ratio_at(const WarpSetup& w, int32_t n) {
    return w.ratio_from_q16 + uint32_t((w.ratio_diff_q16 * (n + 1)) >> SUB_BLOCK_SHIFT);
}

// Within one increment of the cycle's end, before it (not at 0) or after it (from 0); increments
// stay at or below half the cycle.
inline bool near_cycle_end(uint32_t ph, uint32_t inc) { return ph + inc - 1 < 2 * inc - 1; }

// SYNC's correction for the jump where the cycle restarts, for the samples next to it (out of
// line: once per cycle).
template <class R>
__attribute__((noinline)) int32_t sync_fix(const R& rd, uint32_t ph, uint32_t inc, uint32_t end, int32_t n) {
    return step_at(ph, inc, 0, large(read_at(rd, 0, n) - read_at(rd, end, n)));
}

// One warped sample at phase ph for mode (w's mode, or a constant for the block loops), read
// through rd; inc: the voice's rate in, the phase step out.
template <class R>
__attribute__((always_inline)) inline int32_t warp_at(int32_t mode, const WarpSetup& w, const R& rd, uint32_t ph,
                                                      uint32_t& inc, int32_t n, int32_t src) {
    int32_t y = 0;
    switch (mode) {
    case WARP_SYNC: case WARP_SYNC_WIN: case WARP_SYNC_HALF_WIN: {
        const uint32_t ratio = sync_ratio_at(w, n);
        y = read_at(rd, uint32_t((uint64_t(ph) * ratio) >> 16), n);
        if (mode == WARP_SYNC) {
            const uint32_t end = ratio << 16;  // where the synced phase stands as the cycle ends
            if (__builtin_expect(near_cycle_end(ph, inc), 0) && end != 0) y += sync_fix(rd, ph, inc, end, n);
        } else if (mode == WARP_SYNC_WIN) {
            y = int32_t((int64_t(y) * sine_lookup(ph >> 1)) >> 15);  // sin(pi phase)
        } else {
            const uint32_t p = ph < HALF ? ph : 0u - ph;
            if (p < 0x40000000u) y = int32_t((int64_t(y) * sine_lookup(p)) >> 15);  // sin(2 pi p) to a quarter
        }
        break;
    }
    case WARP_BEND_UP: case WARP_BEND_DOWN: case WARP_BEND_BOTH:
        y = read_at(rd, ph < HALF ? bend_half(w.b_q16, w.bend_c_q16, ph) : 0u - bend_half(w.b_q16, w.bend_c_q16, 0u - ph), n);
        break;
    case WARP_PWM:
        y = ph < w.width ? read_at(rd, uint32_t((uint64_t(ph) * w.stretch_q16) >> 16), n) : w.read0;
        break;
    case WARP_ASYM_UP: case WARP_ASYM_DOWN: case WARP_ASYM_BOTH:
        y = read_at(rd, asym(w, ph), n);
        break;
    case WARP_FLIP:
        y = read_at(rd, ph, n);
        if (w.flip_all) {
            y = -y;
        } else {
            if (ph - w.flip_from < w.flip_len) y = -y;
            y += step_at(ph, inc, w.flip_from, w.flip_h0) + step_at(ph, inc, w.flip_from + w.flip_len, w.flip_h1);
        }
        break;
    case WARP_MIRROR: {
        // Fold at the half cycle and stretch each half over the whole table: forwards, then back.
        const uint32_t p = ph < HALF ? ph : 0u - ph;
        y = read_at(rd, asym(w, p << 1), n);
        break;
    }
    case WARP_REMAP_8SQR: case WARP_REMAP_16SQR: case WARP_REMAP_BLACK: {
        const int32_t s = w.steps_shift;
        const uint32_t mask = (1u << (32 - s)) - 1;
        const uint32_t j = ph >> s;
        y = read_at(rd, remap(ph, j & 1, w.a_q15), n);
        const uint32_t next = (j + 1) & mask;
        y += step_at(ph, inc, j << s, w.step_jump[j]) + step_at(ph, inc, next << s, w.step_jump[next]);
        break;
    }
    case WARP_REMAP_FLAT:
        y = read_at(rd, ph + uint32_t(((int64_t(HALF) - int64_t(ph)) * w.a_q15) >> 15), n);
        break;
    case WARP_QUANTIZE: {
        const uint64_t k = (uint64_t(ph) * w.q_levels + HALF) >> 32;
        y = read_at(rd, uint32_t(k * w.q_step), n);
        break;
    }
    case WARP_PD:
        y = read_at(rd, ph + uint32_t(src + 32768) * w.depth, n);  // the low 32 bits of the product
        break;
    case WARP_FM_NOISE: case WARP_FM_SUB: case WARP_FM_PARTNER:
        y = read_at(rd, ph, n);
        inc += w.depth * uint32_t(src);  // the low 32 bits of the product
        break;
    case WARP_AM_PARTNER: case WARP_AM_SUB: case WARP_AM_NOISE:
    case WARP_RM_PARTNER: case WARP_RM_SUB: case WARP_RM_NOISE:
        y = int32_t((int64_t(read_at(rd, ph, n)) * (w.base_q15 + ((int64_t(w.depth_q15) * src) >> 15))) >> 15);
        break;
    default:
        y = read_at(rd, ph, n);
        break;
    }
    return y;
}

}  // namespace

uint32_t warp_sync_ratio_q16(int32_t amount) {
    const int32_t a = clamp_i32(amount, 0, 65535) >> 1;
    return 65536 + 15 * (pow_q30(a, 3) >> 14);
}

void warp_setup(WarpSetup& w, int32_t mode, int32_t amount, uint32_t prev_ratio_q16, const TableRead& r) {
    // Each mode sets the fields it reads; the rest keep whatever they held (the set-up runs for
    // every oscillator of every voice in every sub-block, so nothing is cleared in bulk).
    const int32_t a = clamp_i32(amount, 0, 65535) >> 1;
    w.a_q15 = a;
    w.mode = mode > 0 && mode < WARP_MODE_COUNT ? mode : WARP_OFF;
    w.source = warp_source(w.mode);
    switch (w.mode) {
    case WARP_SYNC: case WARP_SYNC_WIN: case WARP_SYNC_HALF_WIN: {
        const uint32_t to = warp_sync_ratio_q16(amount);
        const uint32_t from = prev_ratio_q16 ? prev_ratio_q16 : to;
        w.ratio_from_q16 = from;
        w.ratio_diff_q16 = int32_t(to) - int32_t(from);
        if (w.mode == WARP_SYNC && from == 65536 && to == 65536) w.mode = WARP_OFF;
        break;
    }
    case WARP_BEND_UP: case WARP_BEND_DOWN: case WARP_BEND_BOTH:
    case WARP_ASYM_UP: case WARP_ASYM_DOWN: case WARP_ASYM_BOTH: {
        const int32_t k = w.mode - (w.mode >= WARP_ASYM_UP ? WARP_ASYM_UP : WARP_BEND_UP);
        const uint32_t b = k == 0   ? uint32_t(32768 - ((a * 26214) >> 15))   // 0.5 - 0.4 a
                           : k == 1 ? uint32_t(32768 + ((a * 26214) >> 15))   // 0.5 + 0.4 a
                                    : uint32_t(6554 + ((a * 52429) >> 15));   // 0.1 + 0.8 a
        if (b == 32768) { w.mode = WARP_OFF; break; }
        set_breakpoint(w, b);
        w.bend_c_q16 = int32_t(4 * b) - 131072;
        break;
    }
    case WARP_MIRROR:
        set_breakpoint(w, uint32_t(3277 + ((a * 58982) >> 15)));  // 0.05 + 0.9 a
        break;
    case WARP_PWM:
        if (a == 0) { w.mode = WARP_OFF; break; }
        w.width = uint32_t((uint64_t{1} << 32) - (uint64_t(a) << 17));
        w.stretch_q16 = udiv64(uint64_t{1} << 48, w.width);
        w.read0 = table_read(r, 0);
        break;
    case WARP_FLIP:
        if (a == 0) { w.mode = WARP_OFF; break; }
        w.flip_all = a == 16384;
        if (w.flip_all) break;
        if (a < 16384) {
            w.flip_from = 0;
            w.flip_len = uint32_t(a) << 18;
        } else {
            w.flip_from = uint32_t(2 * a - ONE_Q15) << 17;
            w.flip_len = 0u - w.flip_from;
        }
        w.flip_h0 = large(-2 * table_read(r, w.flip_from));
        w.flip_h1 = large(2 * table_read(r, w.flip_from + w.flip_len));
        break;
    case WARP_REMAP_8SQR: case WARP_REMAP_16SQR: case WARP_REMAP_BLACK: {
        if (a == 0) { w.mode = WARP_OFF; break; }
        w.steps_shift = w.mode == WARP_REMAP_8SQR ? 28 : w.mode == WARP_REMAP_16SQR ? 27 : 31;
        const int32_t n = 1 << (32 - w.steps_shift);
        w.step_jump[0] = 0;  // the cycle's start is no step boundary
        for (int32_t k = 1; k < n; ++k) {
            const uint32_t at = uint32_t(k) << w.steps_shift;
            w.step_jump[k] = table_read(r, remap(at, k & 1, a)) - table_read(r, remap(at, !(k & 1), a));
        }
        break;
    }
    case WARP_REMAP_FLAT:
        if (a == 0) w.mode = WARP_OFF;
        break;
    case WARP_QUANTIZE: {
        if (a == 0) { w.mode = WARP_OFF; break; }
        const uint32_t c = pow_q30(ONE_Q15 - a, 5);  // (1 - a)^5
        w.q_levels = 2 + uint32_t((uint64_t(1022) * c) >> 30);
        w.q_step = uint32_t(udiv64((uint64_t{1} << 32) + w.q_levels / 2, w.q_levels));
        break;
    }
    case WARP_PD: {
        const uint64_t a2 = pow_q30(a, 2);
        w.depth = uint32_t((a2 * a2) >> 40) & 0x3fffff;  // a^4, Q20
        if (w.depth == 0) w.mode = WARP_OFF;
        break;
    }
    case WARP_FM_NOISE: case WARP_FM_SUB: case WARP_FM_PARTNER: {
        const uint32_t a4 = pow_q30(a, 4);
        w.depth = w.mode == WARP_FM_NOISE ? uint32_t((uint64_t(mul_shr_u(a4, a4, 30)) * 0x1ffcc) >> 30)
                                          : uint32_t((uint64_t(a4) * 0x1ffcc) >> 29);
        if (w.depth == 0) w.mode = WARP_OFF;
        break;
    }
    case WARP_AM_PARTNER: case WARP_AM_SUB: case WARP_AM_NOISE:
    case WARP_RM_PARTNER: case WARP_RM_SUB: case WARP_RM_NOISE: {
        if (a == 0) { w.mode = WARP_OFF; break; }
        const bool ring = w.mode >= WARP_RM_PARTNER;
        w.base_q15 = ring ? ONE_Q15 - a : ONE_Q15;
        w.depth_q15 = w.mode == WARP_AM_NOISE || w.mode == WARP_RM_NOISE ? (a * a) >> 15 : 2 * a;
        break;
    }
    default:
        break;
    }
    if (w.mode == WARP_OFF) w.source = WSRC_NONE;
}

int32_t warp_sample(const WarpSetup& w, const TableRead& r, WarpVoice& v, int32_t n, int32_t src) {
    uint32_t inc = v.rate;
    const int32_t y = warp_at(w.mode, w, PlainRead{r}, v.phase, inc, n, src);
    v.phase += inc;
    return y;
}

namespace {

// SYNC over a reader that reads in blocks: the synced phases first, then the reads as one loop
// without branches, then the corrections next to the cycle's end (a sample or two per cycle).
template <class R>
void sync_block_loop(const WarpSetup& w, const R& rd, WarpVoice& v, int32_t* __restrict out, int32_t frames) {
    uint32_t p[SUB_BLOCK];
    const uint32_t ph = v.phase, rate = v.rate;
    for (int32_t n = 0; n < frames; ++n) p[n] = uint32_t((uint64_t(ph + uint32_t(n) * rate) * sync_ratio_at(w, n)) >> 16);
    segment_reads(rd, p, out, frames);
    // Without a wrap of the phase in the sub-block only its first sample can follow a cycle's end.
    if (uint64_t(ph) + uint64_t(rate) * uint32_t(frames) < (uint64_t{1} << 32) && ph >= rate) {
        v.phase = ph + uint32_t(frames) * rate;
        return;
    }
    for (int32_t n = 0; n < frames; ++n) {
        const uint32_t at = ph + uint32_t(n) * rate;
        if (__builtin_expect(near_cycle_end(at, rate), 0)) {
            const uint32_t end = sync_ratio_at(w, n) << 16;
            if (end != 0) out[n] += sync_fix(rd, at, rate, end, n);
        }
    }
    v.phase = ph + uint32_t(frames) * rate;
}

// FM over a reader that reads in blocks: the phases first (each step is the rate plus the depth
// times the source's sample), then the reads as one loop without branches.
template <class R>
void fm_block_loop(const WarpSetup& w, const R& rd, WarpVoice& v, const int32_t* src, int32_t* __restrict out,
                   int32_t frames) {
    uint32_t step[SUB_BLOCK], p[SUB_BLOCK];
    for (int32_t n = 0; n < frames; ++n) step[n] = v.rate + w.depth * uint32_t(src[n]);  // low 32 bits of the product
    uint32_t ph = v.phase;
    for (int32_t n = 0; n < frames; ++n) {
        p[n] = ph;
        ph += step[n];
    }
    segment_reads(rd, p, out, frames);
    v.phase = ph;
}

constexpr bool is_fm(int32_t mode) { return mode == WARP_FM_NOISE || mode == WARP_FM_SUB || mode == WARP_FM_PARTNER; }

template <int32_t Mode, class R>
void warp_loop(const WarpSetup& w, const R& rd, WarpVoice& v, const int32_t* src, int32_t* __restrict out,
               int32_t frames) {
    if constexpr (ReadsInBlocks<R>::value && Mode == WARP_SYNC) {
        sync_block_loop(w, rd, v, out, frames);
    } else if constexpr (ReadsInBlocks<R>::value && is_fm(Mode)) {
        fm_block_loop(w, rd, v, src, out, frames);
    } else {
        const R local = rd;  // a copy, and out restricted: the stores below cannot reach what is read
        uint32_t ph = v.phase;
        const uint32_t rate = v.rate;
        for (int32_t n = 0; n < frames; ++n) {
            uint32_t inc = rate;
            out[n] = warp_at(Mode, w, local, ph, inc, n, src[n]);
            ph += inc;
        }
        v.phase = ph;
    }
}

// The voices of one oscillator, one switch for all: voice i's phase and rate at phase[i] and
// rate[i], its source at src + i src_stride, its samples to out + i out_stride.
struct VoiceRun {
    uint32_t* phase;
    const uint32_t* rate;
    int32_t count;
    const int32_t* src;
    int32_t src_stride;
    int32_t* out;
    int32_t out_stride;
    int32_t frames;
};

template <int32_t Mode, class R>
void run_voices(const WarpSetup& w, const R& rd, const VoiceRun& run) {
    for (int32_t i = 0; i < run.count; ++i) {
        WarpVoice v{run.phase[i], run.rate[i]};
        warp_loop<Mode>(w, rd, v, run.src + i * run.src_stride, run.out + i * run.out_stride, run.frames);
        run.phase[i] = v.phase;
    }
}

template <class R>
void warp_modes(const WarpSetup& w, const R& rd, const VoiceRun& run) {
    switch (w.mode) {
#define WARP_CASE(m) \
    case m: run_voices<m>(w, rd, run); break;
    WARP_CASE(WARP_SYNC) WARP_CASE(WARP_SYNC_WIN) WARP_CASE(WARP_SYNC_HALF_WIN)
    WARP_CASE(WARP_BEND_UP) WARP_CASE(WARP_BEND_DOWN) WARP_CASE(WARP_BEND_BOTH) WARP_CASE(WARP_PWM)
    WARP_CASE(WARP_ASYM_UP) WARP_CASE(WARP_ASYM_DOWN) WARP_CASE(WARP_ASYM_BOTH) WARP_CASE(WARP_FLIP)
    WARP_CASE(WARP_MIRROR) WARP_CASE(WARP_REMAP_8SQR) WARP_CASE(WARP_REMAP_16SQR) WARP_CASE(WARP_REMAP_FLAT)
    WARP_CASE(WARP_REMAP_BLACK) WARP_CASE(WARP_QUANTIZE) WARP_CASE(WARP_PD) WARP_CASE(WARP_FM_NOISE)
    WARP_CASE(WARP_FM_SUB) WARP_CASE(WARP_AM_PARTNER) WARP_CASE(WARP_AM_NOISE) WARP_CASE(WARP_AM_SUB)
    WARP_CASE(WARP_RM_PARTNER) WARP_CASE(WARP_RM_NOISE) WARP_CASE(WARP_RM_SUB) WARP_CASE(WARP_FM_PARTNER)
#undef WARP_CASE
    default: run_voices<WARP_OFF>(w, rd, run); break;
    }
}

}  // namespace

void warp_block_voices(const WarpSetup& w, const TableRead& r, uint32_t* phase, const uint32_t* rate, int32_t count,
                       const int32_t* src, int32_t src_stride, int32_t* out, int32_t out_stride, int32_t frames) {
    const VoiceRun run{phase, rate, count, src, src_stride, out, out_stride, frames};
    with_reader(r, [&](const auto& rd) { warp_modes(w, rd, run); });
}
