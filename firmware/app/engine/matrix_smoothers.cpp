// The eight smoothed knobs of the matrix: two cascaded one-pole stages per value, stepped once per
// sub-block, so a knob change that reaches a sounding note glides instead of jumping.
#include "matrix_smoothers.h"

#include "bytes.h"
#include "fixed.h"

namespace {

constexpr int32_t kBaseQ24 = 0x1204a8;  // 0.0704
constexpr int32_t kCutoffShift = 6;     // cutoff units (2^24 the range) to Q30
constexpr int32_t kKnobShift = 14;      // knob 0..65535 to Q30

int32_t shift_of(int32_t k) { return k == SMOOTH_CUTOFF ? kCutoffShift : kKnobShift; }

int32_t to_q30(int32_t k, int32_t v) {
    const int32_t top = k == SMOOTH_CUTOFF ? ONE_Q24 : 65535;
    return clamp_i32(v, 0, top) << shift_of(k);
}

int32_t from_q30(int32_t k, int32_t v) { return (v + (1 << (shift_of(k) - 1))) >> shift_of(k); }

int32_t toward(int32_t from, int32_t to, int32_t coefficient_q24) {
    return from + int32_t((int64_t(to - from) * coefficient_q24) >> 24);
}

}  // namespace

SmoothedValues smoothers_step(KnobSmoothers& s, const SmoothedValues& target) {
    SmoothedValues out;
    for (int32_t k = 0; k < SMOOTHED_KNOBS; ++k) {
        const int32_t t = to_q30(k, target.v[k]);
        if (!s.started || (s.stage1[k] == t && s.stage2[k] == t)) {  // at rest: nothing moves
            s.stage1[k] = s.stage2[k] = t;
        } else {
            const int32_t gap = s.stage1[k] - s.stage2[k];
            const int64_t c = kBaseQ24 + ((2 * int64_t(gap < 0 ? -gap : gap)) >> (30 - 24));
            const int32_t coefficient = c > ONE_Q24 ? ONE_Q24 : int32_t(c);
            s.stage1[k] = toward(s.stage1[k], t, coefficient);
            s.stage2[k] = toward(s.stage2[k], s.stage1[k], coefficient);
        }
        out.v[k] = from_q30(k, s.stage2[k]);
    }
    s.started = true;
    return out;
}
