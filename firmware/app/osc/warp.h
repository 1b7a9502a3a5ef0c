// The 28 warp modes: per-sub-block constants and the per-sample warped read.
#pragma once

#include <stdint.h>

#include "osc/table_read.h"

// Warp mode numbers, as the A_WARP / B_WARP choice list orders them. "PARTNER" is the other
// oscillator: B for oscillator A, A for oscillator B.
enum WarpMode : int32_t {
    WARP_OFF, WARP_SYNC, WARP_SYNC_WIN, WARP_BEND_UP, WARP_BEND_DOWN, WARP_BEND_BOTH, WARP_PWM,
    WARP_ASYM_UP, WARP_ASYM_DOWN, WARP_ASYM_BOTH, WARP_FLIP, WARP_MIRROR, WARP_REMAP_8SQR,
    WARP_REMAP_16SQR, WARP_REMAP_FLAT, WARP_REMAP_BLACK, WARP_QUANTIZE, WARP_PD, WARP_FM_NOISE,
    WARP_FM_SUB, WARP_AM_PARTNER, WARP_AM_NOISE, WARP_AM_SUB, WARP_RM_PARTNER, WARP_RM_NOISE,
    WARP_RM_SUB, WARP_SYNC_HALF_WIN, WARP_FM_PARTNER, WARP_MODE_COUNT
};

// What a warp takes as its per-sample source.
enum WarpSource : int32_t { WSRC_NONE, WSRC_PARTNER, WSRC_SUB, WSRC_NOISE };

// The source each mode reads, in mode order.
constexpr uint8_t kWarpSources[WARP_MODE_COUNT] = {
    WSRC_NONE, WSRC_NONE, WSRC_NONE, WSRC_NONE, WSRC_NONE, WSRC_NONE, WSRC_NONE,           // OFF .. PWM
    WSRC_NONE, WSRC_NONE, WSRC_NONE, WSRC_NONE, WSRC_NONE, WSRC_NONE, WSRC_NONE,           // ASYM .. REMAP 16
    WSRC_NONE, WSRC_NONE, WSRC_NONE, WSRC_PARTNER, WSRC_NOISE, WSRC_SUB, WSRC_PARTNER,     // FLAT .. AM PARTNER
    WSRC_NOISE, WSRC_SUB, WSRC_PARTNER, WSRC_NOISE, WSRC_SUB, WSRC_NONE, WSRC_PARTNER};    // AM NOISE .. FM PARTNER

// The source mode reads; out-of-range modes read none.
inline int32_t warp_source(int32_t mode) { return uint32_t(mode) < uint32_t(WARP_MODE_COUNT) ? int32_t(kWarpSources[mode]) : int32_t(WSRC_NONE); }

// Sync ratio for a warp amount knob (0..65535): 1 + 15 a^3, Q16 (65536..~2^20).
uint32_t warp_sync_ratio_q16(int32_t amount);

// Per oscillator, per sub-block.
struct WarpSetup {
    int32_t mode;               // WARP_OFF when the cycle plays unchanged this sub-block
    int32_t source;             // WarpSource
    uint32_t ratio_from_q16;    // sync ratio at the start of the sub-block ...
    int32_t ratio_diff_q16;     // ... and its change over a sub-block
    uint32_t b_q16;             // BEND breakpoint b
    int32_t bend_c_q16;         // BEND: 4b - 2
    uint32_t b_phase;           // ASYM, MIRROR: breakpoint, phase units
    uint64_t k1_q24, k2_q24;    // ASYM, MIRROR: slopes 1 / (2b) and 1 / (2 (1 - b))
    uint32_t width;             // PWM: the part of the cycle that plays, phase units
    uint64_t stretch_q16;       // PWM: 1 / width
    int32_t read0;              // the table at phase 0 (PWM's rest of the cycle)
    bool flip_all;              // FLIP: the whole cycle negated
    uint32_t flip_from, flip_len;  // FLIP: the negated region
    int32_t flip_h0, flip_h1;   // FLIP: jumps at the region's start and end, 0 when small
    int32_t steps_shift;        // REMAP: 32 - log2(steps)
    int32_t step_jump[32];      // REMAP: the jump at each step boundary
    int32_t a_q15;              // the warp amount, halved: 0..32767
    uint32_t q_levels;          // QUANTIZE: levels q
    uint32_t q_step;            // QUANTIZE: 1 / q, phase units
    uint32_t depth;             // PD: Q20 phase depth; FM: increment per unit of source (Q15)
    int32_t base_q15, depth_q15;  // AM, RM: read x (base + depth x source)
};

// The per-sample state of one unison voice under a warp.
struct WarpVoice {
    uint32_t phase;
    uint32_t rate;  // phase increment per sample
};

// mode: 0..27 (others off); amount: knob 0..65535; prev_ratio_q16: the sync ratio reached at the
// end of the previous sub-block (0: none, start at the new one). r: the sub-block's table read.
void warp_setup(WarpSetup& w, int32_t mode, int32_t amount, uint32_t prev_ratio_q16, const TableRead& r);

// One warped sample (Q15) of voice v at sample n (0..15) of the sub-block, with its source's
// sample src (Q15); advances the voice's phase.
int32_t warp_sample(const WarpSetup& w, const TableRead& r, WarpVoice& v, int32_t n, int32_t src);

// warp_sample for samples 0..frames-1 of a sub-block, for count unison voices of one oscillator
// at once, one loop per mode and kind of table read: voice i advances phase[i] by rate[i] per
// sample, reads the source of sample n at src[i src_stride + n] (stride 0: one source for all)
// and writes out + i out_stride.
void warp_block_voices(const WarpSetup& w, const TableRead& r, uint32_t* phase, const uint32_t* rate, int32_t count,
                       const int32_t* src, int32_t src_stride, int32_t* out, int32_t out_stride, int32_t frames);
