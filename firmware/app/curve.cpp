// Segment curves: curve set-up from a knob, and the one-multiply-per-sample segment generator.
#include "curve.h"

#include "fixed.h"

namespace {

constexpr uint64_t TWO_62 = uint64_t{1} << 62;
constexpr uint64_t TWO_63 = uint64_t{1} << 63;

// log2 of the floors of the small term, Q24: log2(1e-12) and log2(2e-12).
constexpr int32_t LOG2_FLOOR_FALL_FAST_Q24 = -668792462;
constexpr int32_t LOG2_FLOOR_FALL_LATE_Q24 = -652015246;
// Curves whose 1 - b is at or below 1/127 (Q30) are straight.
constexpr uint32_t MIN_ONE_MINUS_B_Q30 = 0x810203;
constexpr uint32_t MAX_INV_Q24 = 127u << 24;

// ln 2 in Q64.
constexpr uint64_t LN2_Q64 = 0xb17217f7d1cf79acu;

// floor(a * b / 2^64), exact, from 32 x 32 products.
uint64_t mul_hi64(uint64_t a, uint64_t b) {
    const uint64_t ah = a >> 32, al = a & 0xffffffffu;
    const uint64_t bh = b >> 32, bl = b & 0xffffffffu;
    const uint64_t hl = ah * bl, lh = al * bh;
    const uint64_t mid = ((al * bl) >> 32) + (hl & 0xffffffffu) + (lh & 0xffffffffu);
    return ah * bh + (hl >> 32) + (lh >> 32) + (mid >> 32);
}

// floor(r * 2^bits / d) for r < d < 2^63, by shift-and-subtract (no division instruction).
uint64_t div_frac(uint64_t r, uint64_t d, int bits) {
    uint64_t q = 0;
    for (int i = 0; i < bits; ++i) {
        r <<= 1;
        const uint64_t take = 0 - static_cast<uint64_t>(r >= d);
        r -= d & take;
        q = (q << 1) | (take & 1);
    }
    return q;
}

// Whole quotient and remainder of n / d for d > 0, by shift-and-subtract.
uint64_t div_whole(uint64_t n, uint64_t d, uint64_t* rest) {
    uint64_t q = 0, r = 0;
    for (int i = 63; i >= 0; --i) {
        r = (r << 1) | ((n >> i) & 1);
        if (r >= d) {
            r -= d;
            q |= uint64_t{1} << i;
        }
    }
    *rest = r;
    return q;
}

// Leading zero bits of a non-zero 64-bit value.
int leading_zeros(uint64_t v) {
    int n = 0;
    if (!(v >> 32)) { v <<= 32; n += 32; }
    if (!(v >> 48)) { v <<= 16; n += 16; }
    if (!(v >> 56)) { v <<= 8;  n += 8; }
    if (!(v >> 60)) { v <<= 4;  n += 4; }
    if (!(v >> 62)) { v <<= 2;  n += 2; }
    if (!(v >> 63)) { n += 1; }
    return n;
}

// 2^63 / (k + 1)!, rounded: the terms of (e^x - 1) / x.
const uint64_t EXPM1_TERMS[20] = {
    0x8000000000000000u, 0x4000000000000000u, 0x1555555555555555u, 0x0555555555555555u,
    0x0111111111111111u, 0x002d82d82d82d82eu, 0x0006806806806807u, 0x0000d00d00d00d01u,
    0x0000171de3a556c7u, 0x0000024fc9f6ef14u, 0x00000035cc8acfebu, 0x000000047bb63bfeu,
    0x000000005849184fu, 0x00000000064e5d2au, 0x00000000006b9fd0u, 0x000000000006b9fdu,
    0x000000000000654bu, 0x00000000000005a1u, 0x000000000000004cu, 0x0000000000000004u,
};

// For a Q64 fraction f in [0, 1): 2^f - 1 (rising) or 1 - 2^-f (falling), Q64, within a few
// units. Series of e^x - 1 in x = f ln 2 < 0.7 to x^20, Horner form in Q63; the tail is below 2^-66.
uint64_t exp2_distance(uint64_t f_q64, bool rising) {
    const uint64_t x = mul_hi64(f_q64, LN2_Q64);
    uint64_t h = EXPM1_TERMS[19];
    for (int k = 18; k >= 0; --k)
        h = rising ? EXPM1_TERMS[k] + mul_hi64(h, x) : EXPM1_TERMS[k] - mul_hi64(h, x);
    return mul_hi64(h, x) << 1;
}

// An exponent L x num / N (L in Q24) split into whole octaves and a Q64 fraction.
struct Octaves {
    uint32_t whole;
    uint64_t frac_q64;
};

Octaves split_exponent(uint32_t l_q24, uint32_t num, uint32_t n) {
    const uint64_t d = static_cast<uint64_t>(n) << 24;
    uint64_t rest = 0;
    const uint64_t whole = div_whole(static_cast<uint64_t>(l_q24) * num, d, &rest);
    return {static_cast<uint32_t>(whole), div_frac(rest, d, 64)};
}

// 1 / (1 - b) as a normalised mantissa: inv = mant x 2^-(62 + exponent).
void inv_normalised(uint32_t inv_q24, uint64_t* mant, int32_t* exponent) {
    const int lz = leading_zeros(inv_q24);  // 33..39: inv_q24 is 2^24..2^31
    *mant = static_cast<uint64_t>(inv_q24) << (lz - 1);  // top bit moved from 63 - lz to 62
    *exponent = lz - 39;
}

// q = 1 / (1 - b) x 2^-(L x num / N), normalised (mant in [2^62, 2^63)).
void scaled_power(const CurveShape& shape, uint32_t num, uint32_t n, uint64_t* mant, int32_t* exponent) {
    const uint32_t l = static_cast<uint32_t>(shape.log2a_q24 < 0 ? -shape.log2a_q24 : shape.log2a_q24);
    const Octaves e = split_exponent(l, num, n);
    uint64_t m;
    int32_t x;
    inv_normalised(shape.inv_q24, &m, &x);
    const uint64_t down = e.frac_q64 ? exp2_distance(e.frac_q64, false) : 0;  // 1 - 2^-f
    if (down) {
        m = mul_hi64(m, 0 - down);  // m x 2^-f (0 - down is 2^64 - down, the Q64 factor)
        if (m < TWO_62) {
            m <<= 1;
            x += 1;
        }
    }
    *mant = m;
    *exponent = x + static_cast<int32_t>(e.whole);
}

// q in Q30 (0 once it is below 2^-30).
inline int64_t q_q30(uint64_t mant, int32_t exponent) {
    const int32_t sh = 32 + exponent;
    if (sh >= 64) return 0;
    return static_cast<int64_t>(mant >> (sh < 0 ? 0 : sh));
}

CurveShape straight_shape() { return CurveShape{0, 0, 0, static_cast<uint32_t>(ONE_Q24), CURVE_STRAIGHT}; }

}  // namespace

CurveShape curve_from_knob(uint16_t knob) {
    // c = 1 - k (Q30), dc = c - 0.5; within 2^-16 of the centre the curve is straight.
    const int32_t c = static_cast<int32_t>(ONE_Q30 - expand_q30(knob));
    const int32_t dc = c - (1 << 29);
    if (static_cast<uint32_t>(dc + 0x3fff) < 0x7fffu) return straight_shape();
    const bool fall_fast = dc < 0;
    const uint32_t u = static_cast<uint32_t>(fall_fast ? c : static_cast<int32_t>(ONE_Q30) - c);  // 0..0.5
    // log2 of small = max(4u^3, floor), taken as max(2 + 3 log2 u, log2 floor), log2 u >= -40.
    int32_t log2u = u ? log2_q24(u) - 30 * ONE_Q24 : -40 * ONE_Q24;
    if (log2u < -40 * ONE_Q24) log2u = -40 * ONE_Q24;
    int32_t log2_small = 2 * ONE_Q24 + 3 * log2u;
    const int32_t floor_q24 = fall_fast ? LOG2_FLOOR_FALL_FAST_Q24 : LOG2_FLOOR_FALL_LATE_Q24;
    if (log2_small < floor_q24) log2_small = floor_q24;
    // log2 (1 - 4u^3), with 4u^3 at most 0.5.
    const uint64_t u2 = (static_cast<uint64_t>(u) * u) >> 30;
    const uint64_t u3 = (u2 * u) >> 30;
    const int32_t log2_rest = log2_q24(ONE_Q30 - static_cast<uint32_t>(4 * u3)) - 30 * ONE_Q24;
    const int32_t log2a = fall_fast ? 2 * (log2_small - log2_rest) : 2 * (log2_rest - log2_small);
    const int32_t mag = log2a < 0 ? -log2a : log2a;
    const uint32_t b = exp2_q24(-mag, 30);
    if (ONE_Q30 - b <= MIN_ONE_MINUS_B_Q30) return straight_shape();
    const uint32_t inv = div_q30(ONE_Q24, ONE_Q30 - b);
    if (inv > MAX_INV_Q24) return straight_shape();
    return CurveShape{log2a, log2a >> 8, b, inv, fall_fast ? CURVE_FALL_FAST : CURVE_FALL_LATE};
}

CurveShape curve_extreme() {
    return CurveShape{-0x7fffffff, static_cast<int32_t>(0xfeecf542u), 0, static_cast<uint32_t>(ONE_Q24),
                      CURVE_FALL_FAST};
}

void curve_segment_start(CurveSegment& s, uint32_t n, const CurveShape& shape) {
    if (n == 0) n = 1;
    s.length = n;
    s.position = 0;
    s.shape = shape;
    s.mode = shape.mode;
    // A one-sample segment only ever shows its end; a saturated log2 a has no per-sample ratio.
    if (n == 1 || shape.log2a_q24 == -0x7fffffff) s.mode = CURVE_STRAIGHT;
    s.ratio_mant = 0;
    s.ratio_shift = 0;
    s.ratio_octaves = 0;
    s.mant = TWO_62;
    s.exponent = 0;
    s.offset_q30 = 0;
    s.straight_q62 = TWO_62;
    s.step_q62 = n > 1 ? div_frac(1, n, 62) : TWO_62;
    if (s.mode == CURVE_STRAIGHT) return;

    const bool rising = s.mode == CURVE_FALL_LATE;
    const uint32_t l = static_cast<uint32_t>(shape.log2a_q24 < 0 ? -shape.log2a_q24 : shape.log2a_q24);
    const Octaves step = split_exponent(l, 1, n);
    s.ratio_octaves = static_cast<uint8_t>(step.whole);  // at most 82
    const uint64_t d = step.frac_q64 ? exp2_distance(step.frac_q64, rising) : 0;
    if (d) {
        const int lz = leading_zeros(d);
        s.ratio_mant = static_cast<uint32_t>((d << lz) >> 32);
        s.ratio_shift = static_cast<uint8_t>(lz);
    }
    // Mode 1 runs q from 1/(1-b) down to b/(1-b); mode 2 from b/(1-b) up to 1/(1-b).
    uint64_t m;
    int32_t x;
    scaled_power(shape, 1, 1, &m, &x);  // b / (1 - b)
    if (rising) {
        s.offset_q30 = static_cast<int64_t>(shape.inv_q24) << 6;
    } else {
        s.offset_q30 = q_q30(m, x);
        scaled_power(shape, 0, 1, &m, &x);  // 1 / (1 - b)
    }
    s.mant = m;
    s.exponent = x;
}

int32_t curve_segment_next(CurveSegment& s) {
    if (s.position >= s.length - 1) {
        s.position = s.length;
        return 0;
    }
    ++s.position;
    int64_t g;
    if (s.mode == CURVE_STRAIGHT) {
        s.straight_q62 -= s.step_q62;
        return static_cast<int32_t>(s.straight_q62 >> 32);
    }
    const uint64_t delta = ((s.mant >> 32) * s.ratio_mant) >> s.ratio_shift;
    if (s.mode == CURVE_FALL_FAST) {
        s.mant -= delta;
        s.exponent += s.ratio_octaves;
        if (s.mant < TWO_62) {
            s.mant <<= 1;
            s.exponent += 1;
        }
        g = q_q30(s.mant, s.exponent) - s.offset_q30;
    } else {
        s.mant += delta;
        s.exponent -= s.ratio_octaves;
        if (s.mant >= TWO_63) {
            s.mant >>= 1;
            s.exponent -= 1;
        }
        g = s.offset_q30 - q_q30(s.mant, s.exponent);
    }
    if (g < 0) g = 0;
    if (g > static_cast<int64_t>(ONE_Q30)) g = ONE_Q30;
    return static_cast<int32_t>(g);
}

void curve_segment_seek(CurveSegment& s, uint32_t i) {
    if (i > s.length) i = s.length;
    s.position = i;
    if (s.mode == CURVE_STRAIGHT) {
        s.straight_q62 = TWO_62 - static_cast<uint64_t>(i) * s.step_q62;
        return;
    }
    // The power a^(i/N) is 2^-(L i / N) for mode 1 and b^(1 - i/N) = 2^-(L (N - i) / N) for mode 2.
    const uint32_t num = s.mode == CURVE_FALL_FAST ? i : s.length - i;
    scaled_power(s.shape, num, s.length, &s.mant, &s.exponent);
}
