// The distortion's resonant filter: a saturating state-variable filter run twice per sample,
// mixing its low-, band- and high-pass outputs.
#pragma once

#include <stdint.h>

// Q24 coefficients: f = 2 sin(pi fc / 2 rate), damping q, and the three output gains.
struct DistFilterCoeffs {
    int32_t f, q, lp, bp, hp;
};

struct DistFilterChannel {
    int32_t lp, bp, hp;       // memories
    DistFilterCoeffs now;     // coefficients as ramped
    DistFilterCoeffs step;    // per-sample ramp increments of this block
};

// The coefficients for the FREQ, Q and LP/HP knobs.
DistFilterCoeffs dist_filter_coeffs(uint32_t freq, uint32_t bw, uint32_t lphp);

// At the start of a block: ramp linearly from the coefficients in use to `target` over `frames`.
void dist_filter_begin(DistFilterChannel& c, const DistFilterCoeffs& target, int32_t frames);
// At its end: the coefficients are exactly the target.
inline void dist_filter_end(DistFilterChannel& c, const DistFilterCoeffs& target) { c.now = target; }

// One sample, Q24 in and out; advances the ramp.
int32_t dist_filter_step(DistFilterChannel& c, int32_t x);
