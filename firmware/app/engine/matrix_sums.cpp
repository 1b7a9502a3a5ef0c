// The matrix sums: each active slot's reach over its destination from the sources of a sub-block.
#include "matrix_sums.h"

#include "bytes.h"
#include "fixed.h"

namespace {

constexpr int32_t kHalfQ24 = ONE_Q24 / 2;
constexpr int64_t kFloorQ24 = -31LL * ONE_Q24;  // far enough down for 2^x to be 0 in Q30

// 2^(-i / 256) in Q30 for i = 0..256: the falling power of the curves read by linear
// interpolation, within 1e-6 of the series and a fraction of its cost (the matrix evaluates
// curves per sub-block). Built once, on first use.
constexpr int32_t kPowerSteps = 256;
struct PowerTable {
    int32_t q30[kPowerSteps + 1];
    bool built;
};
PowerTable g_power;

// 2^x in Q30 for x (Q24) from kFloorQ24 to 0.
int32_t power_q30(int64_t x) {
    if (!g_power.built) {
        for (int32_t i = 0; i <= kPowerSteps; ++i) g_power.q30[i] = int32_t(exp2_q24(-i * (ONE_Q24 / kPowerSteps), 30));
        g_power.built = true;
    }
    const uint32_t down = uint32_t(-x);       // 0 .. 31 x 2^24
    const int32_t whole = int32_t(down >> 24);
    const uint32_t step = (down >> 16) & 0xff, rest = down & 0xffff;
    const int32_t a = g_power.q30[step], b = g_power.q30[step + 1];
    return (a + int32_t((int64_t(b - a) * rest) >> 16)) >> whole;
}

int32_t shaped(const MatrixSetup& m, int8_t curve, int32_t v) {
    return curve == NO_CURVE ? v : matrix_curve_q24(m.curves[curve], v);
}

int32_t clamp_sum(int32_t v) { return clamp_i32(v, -ONE_Q16, ONE_Q16); }

}  // namespace

int32_t matrix_curve_q24(const CurveShape& c, int32_t t_q24) {
    if (c.mode == CURVE_STRAIGHT) return t_q24;
    // mode 1 (a < 1): (1 - a^t) / (1 - b); mode 2 (a > 1): (b^(1 - t) - b) / (1 - b), b = 1 / a.
    const int64_t mag_q16 = c.log2a_q16 < 0 ? -int64_t(c.log2a_q16) : int64_t(c.log2a_q16);
    const int64_t span = c.mode == CURVE_FALL_FAST ? t_q24 : ONE_Q24 - t_q24;
    const int64_t x = clamp_i64(-((mag_q16 * span) >> 16), kFloorQ24, 0);
    const int64_t power = power_q30(x);
    const int64_t num = c.mode == CURVE_FALL_FAST ? ONE_Q30 - power : power - int64_t(c.b_q30);
    const int64_t f = (num * c.inv_q24) >> 30;  // Q30 x Q24 >> 30: Q24
    return int32_t(clamp_i64(f, 0, ONE_Q24));
}

int32_t slot_contribution(const MatrixSetup& m, const MatrixSlot& s, const int32_t src[MOD_SOURCE_VALUES]) {
    int32_t v = shaped(m, s.curve, clamp_i32(src[s.source], 0, ONE_Q24));
    if (s.centre) v -= kHalfQ24;
    if (s.aux != 0) {
        int32_t w = shaped(m, s.aux_curve, clamp_i32(src[s.aux], 0, ONE_Q24));
        if (s.aux_inverse) w = ONE_Q24 - w;
        v = int32_t((int64_t(v) * w) >> 24);
    }
    return int32_t((int64_t(s.amount) * v) >> 23);
}

namespace {

// Destination group g's sum, clamped.
int32_t group_sum(const MatrixSetup& m, int32_t g, const int32_t src[MOD_SOURCE_VALUES]) {
    int32_t sum = m.offset[m.group_dest[g]];
    for (int32_t k = g == 0 ? 0 : m.group_end[g - 1]; k < m.group_end[g]; ++k) {
        const int32_t index = m.order[k];
        const MatrixSlot& s = m.slot[index];
        // Plain slots (no curve, no aux) inline; shaped ones through their curves.
        sum += m.shaped >> index & 1 ? slot_contribution(m, s, src)
                                      : int32_t((int64_t(s.amount) * clamp_i32(src[s.source], 0, ONE_Q24)) >> 23);
    }
    return clamp_sum(sum);
}

}  // namespace

void matrix_sums(const MatrixSetup& m, const int32_t src[MOD_SOURCE_VALUES], int32_t sums[DEST_COUNT]) {
    for (int32_t g = 0; g < m.groups; ++g) sums[m.group_dest[g]] = group_sum(m, g, src);
}

void matrix_sums_range(const MatrixSetup& m, const int32_t src[MOD_SOURCE_VALUES], int32_t first, int32_t last,
                       int32_t sums[DEST_COUNT]) {
    for (int32_t d = first; d <= last; ++d) sums[d] = m.offset[d];
    for (int32_t g = 0; g < m.groups; ++g) {
        const int32_t d = m.group_dest[g];
        if (d >= first && d <= last) sums[d] = group_sum(m, g, src);
    }
}
