// The tone filters and allpass stages the comb and phaser types share.
#pragma once

#include <stdint.h>

#include "model_math.h"
#include "model_state.h"

// The DC blocker's one-pole coefficient (Q30), about 1 Hz.
constexpr int32_t DC_BLOCK_G = 0x2558f;

// The DC blocker: the high of a slow one-pole.
inline int32_t dc_block(OnePoleRun& r, int32_t v) {
    one_pole_pass(r, v, DC_BLOCK_G);
    return r.high;
}

// The tone filter of a kind: none (the DC blocker), L6 (the DC blocker then a low-pass), H6 (a
// high-pass), HL6 (a high-pass then a low-pass) or the low-pass alone; the one-poles fed twice.
inline int32_t tone(ToneRun& r, const ToneCoeffs& c, int32_t v) {
    switch (c.kind) {
    case TONE_NONE: return dc_block(r.dc, v);
    case TONE_L6: return one_pole_2x<false>(r.low, dc_block(r.dc, v), c.low_g);
    case TONE_H6: return one_pole_2x<true>(r.high, v, c.high_g);
    case TONE_HL6: return one_pole_2x<false>(r.low, one_pole_2x<true>(r.high, v, c.high_g), c.low_g);
    default: return one_pole_2x<false>(r.low, v, c.low_g);
    }
}

// A first-order allpass: y = a (x - y_prev) + x_prev (a in Q30).
inline int32_t allpass(AllpassRun& r, int32_t x, int32_t a) {
    const int32_t y = mul_q30(x - r.y, a) + r.x;
    r.x = x;
    r.y = y;
    return y;
}
