// Folding a Q16 value back into -1..1 by reflections at +-1 that shrink the overshoot.
#pragma once

#include <stdint.h>

// One shrink factor c and what the pair shortcut needs of it.
struct FoldLaw {
    int32_t c_q16;            // each reflection multiplies the overshoot by c
    int32_t centre_q16;       // -(1 + c) / (1 - c): a pair of reflections maps u to centre + c^2 (u - centre)
    int32_t pair_start_q16;   // 1 + 2 / c: above it a reflection lands below -1, so a pair applies
    int32_t pairs_q30[7];     // c^2, c^4 ... c^128: 1, 2 ... 64 pairs at once
};

extern const FoldLaw FOLD_LINEAR;  // c = 0.925
extern const FoldLaw FOLD_SINE;    // c = 0.8

// While |u| > 1 (after the pair shortcut): above 1, u = 1 - (u - 1) c;
// below -1, u = -1 + (-1 - u) c.
int32_t fold_q16(int32_t u, const FoldLaw& law);
