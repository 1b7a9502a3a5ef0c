// The normaliser of the effects' trapezoidal state-variable filters: 1 / (1 + g (g + k)).
#pragma once

#include <stdint.h>

#include "fixed.h"

// g in Q24, k in Q16, result in Q30.
inline int32_t fx_svf_norm_q30(int32_t g_q24, int32_t k_q16) {
    const int64_t g = g_q24;
    const int64_t den_q16 = (int64_t(ONE_Q24) + ((g * (g + (int64_t(k_q16) << 8))) >> 24)) >> 8;
    return int32_t(div_q30(ONE_Q16, uint32_t(den_q16 > 0xffffffff ? 0xffffffff : den_q16)));
}
