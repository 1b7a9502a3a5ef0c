// 2x half-band interpolation and decimation by two all-pass branches.
#include "halfband.h"

namespace {

// Q30 all-pass coefficients: branch A 0.0387502, 0.3747362; branch B 0.1585136, 0.7332991.
constexpr int32_t kAllpass[4] = {41607710, 402369931, 170202682, 787373913};

// y = c (x - y_prev) + x_prev.
int32_t allpass(Halfband& h, int32_t k, int32_t x) {
    const int32_t y = int32_t((int64_t(kAllpass[k]) * (int64_t(x) - h.y1[k])) >> 30) + h.x1[k];
    h.x1[k] = x;
    h.y1[k] = y;
    return y;
}

int32_t branch_a(Halfband& h, int32_t x) { return allpass(h, 1, allpass(h, 0, x)); }
int32_t branch_b(Halfband& h, int32_t x) { return allpass(h, 3, allpass(h, 2, x)); }

}  // namespace

void halfband_up(Halfband& h, int32_t x, int32_t out[2]) {
    out[0] = branch_a(h, x);
    out[1] = branch_b(h, x);
}

int32_t halfband_down(Halfband& h, int32_t first, int32_t second) {
    return int32_t((int64_t(branch_a(h, second)) + branch_b(h, first)) >> 1);
}
