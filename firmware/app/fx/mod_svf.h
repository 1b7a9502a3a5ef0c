// The modulation effects' Chamberlin state-variable filter, run twice per sample, its band state
// softened by 0.15 bp^3 at each pass.
#pragma once

#include <stdint.h>

#include "bytes.h"

struct ModSvf {
    int32_t lp, bp, hp;  // Q24
};

// Coefficients f and q in Q30. The band state is cubed as a Q(CubeBits) fraction; before the
// softening it is held within the cubic's peak (1.4907), where the curve still rises.
template <int CubeBits>
inline void mod_svf_run(ModSvf& s, int32_t f_q30, int32_t q_q30, int32_t x) {
    constexpr int64_t kPeak = int64_t(25009997) << (CubeBits - 24);
    constexpr int64_t kSoften = 2516582;  // 0.15, Q24
    for (int32_t pass = 0; pass < 2; ++pass) {
        s.lp = int32_t(clamp_i64(s.lp + ((int64_t(f_q30) * s.bp) >> 30), INT32_MIN, INT32_MAX));
        s.hp = int32_t(clamp_i64(x - ((int64_t(q_q30) * s.bp) >> 30) - s.lp, INT32_MIN, INT32_MAX));
        const int64_t u = clamp_i64(s.bp + ((int64_t(f_q30) * s.hp) >> 30), -kPeak, kPeak);
        // 0.15 u times u^2: the two factors are formed side by side.
        s.bp = int32_t(u - ((((u * u) >> CubeBits) * ((u * kSoften) >> 24)) >> CubeBits));
    }
}
