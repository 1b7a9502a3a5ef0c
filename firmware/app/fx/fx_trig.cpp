// The effects' sine, cosine and tangent, read from the sine table with a Q32 phase.
#include "fx_trig.h"

namespace {

constexpr int32_t kTanLimit = 0x7f000000;

}  // namespace

int32_t fx_tan_q24(uint32_t phase) {
    const int32_t s = fx_sin_q15(phase);
    const int32_t c = fx_cos_q15(phase);
    const bool negative = (s < 0) != (c < 0);
    const uint32_t num = uint32_t(s < 0 ? -s : s), den = uint32_t(c < 0 ? -c : c);
    if (den == 0) return s == 0 ? 0 : (negative ? -kTanLimit : kTanLimit);
    const uint64_t q = udiv64(uint64_t(num) << 24, den);
    const int32_t t = q > uint64_t(kTanLimit) ? kTanLimit : int32_t(q);
    return negative ? -t : t;
}
