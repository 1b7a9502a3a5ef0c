// The effects' sine, cosine and tangent.
#include "fx_trig.h"

#include "fixed.h"

namespace {

// Below 2^31, so the limit fits an int32_t with either sign.
constexpr int32_t TAN_LIMIT = 0x7f000000;

}  // namespace

int32_t fx_sin_q24(uint32_t phase) { return sine_lookup(phase) * 512; }

int32_t fx_cos_q24(uint32_t phase) { return fx_sin_q24(phase + (1u << 30)); }

int32_t fx_tan_q24(int64_t angle_q24) {
    // At pi / 4 sine and cosine are about equal, and the quotient comes to about 2^24, which is
    // 1.0.
    const uint32_t phase = fx_angle_phase(angle_q24);
    const int32_t s = fx_sin_q24(phase);
    const int32_t c = fx_cos_q24(phase);
    const uint32_t sa = uint32_t(s < 0 ? -s : s);
    const uint32_t ca = uint32_t(c < 0 ? -c : c);
    // Stands as the result when the cosine is zero, avoiding the division.
    uint64_t q = TAN_LIMIT;
    if (ca != 0) q = udiv64(uint64_t(sa) << 24, ca);
    const int32_t t = q > uint64_t(TAN_LIMIT) ? TAN_LIMIT : int32_t(q);
    return (s < 0) != (c < 0) ? -t : t;
}
