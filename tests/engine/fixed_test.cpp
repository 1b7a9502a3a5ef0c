// Tests of the engine's fixed-point routines against the mathematical functions they approximate.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "fixed.h"

namespace {

// Drives the fixed-point routines with sweeps and chosen edge values, and compares each result
// with a long double reference or, where the answer is exact, with plain integer arithmetic.
// Checks with a tolerance feed a tracker of the largest error and assert on it after the sweep,
// while limits and saturated results are asserted point by point. The random generator is modelled
// as a matrix instead, so that its full period can be proven by matrix powers without stepping
// through it.
constexpr long double kTwo24 = 16777216.0L;
constexpr long double kTwo30 = 1073741824.0L;
constexpr long double kTwo31 = 2147483648.0L;
constexpr long double kTwo32 = 4294967296.0L;
constexpr long double kPi = 3.14159265358979323846264338327950288L;
constexpr int32_t kHalfPiQ30 = 1686629713;  // floor(pi/2 * 2^30)

// Largest |result - reference| over a sweep, and the argument where it occurred.
struct Worst {
    long double error = 0;
    int64_t at = 0;
    void add(long double result, long double reference, int64_t arg) {
        const long double e = std::fabs(result - reference);
        // Only a strictly larger error replaces the old one, so the argument kept is the first at
        // which the worst error occurred.
        if (e > error) {
            error = e;
            at = arg;
        }
    }
};

// Both sides are cross-multiplied so that no division rounds: 750000 * 544 and 24000000 * 17 are
// both 408000000.
TEST(EngineClocks, RateAndBlockSizes) {
    // 750000 / 17 is 24 MHz / 544 exactly.
    EXPECT_EQ(uint64_t{ENGINE_RATE_NUM} * 544, uint64_t{24000000} * ENGINE_RATE_DEN);
    EXPECT_EQ(MAX_BLOCK, 8 * SUB_BLOCK);
}

TEST(Exp2Q24, SweepWithinOneUnit) {
    // The steps are odd, so they share no factor with 2^24 and the low fraction bits keep changing
    // from octave to octave.
    struct Range { int32_t a; int64_t from, to, step; };
    const Range ranges[] = {
        {0, -(2LL << 24), 33LL << 24, 4099},   // every octave of the result and both limits
        {0, 30LL << 24, 31LL << 24, 13},       // the top octave: one unit is smallest relative
        {30, -(40LL << 24), 2LL << 24, 7919},  // attenuations as Q30 gains
        {-7, 0, 40LL << 24, 104729},           // a negative whole-octave offset
        {31, -(1LL << 24), 1LL << 24, 65537},  // the phase-increment offset
    };
    for (const Range& r : ranges) {
        Worst worst;
        for (int64_t x = r.from; x <= r.to; x += r.step) {
            const uint32_t got = exp2_q24(static_cast<int32_t>(x), r.a);
            const long double t = std::exp2l(static_cast<long double>(x) / kTwo24 + r.a);
            if (t < 1) {
                // One unit of tolerance is not granted here: a true value of 0.9999 must give 0,
                // not 1.
                ASSERT_EQ(got, 0u) << "x=" << x << " a=" << r.a;
            } else if (t >= kTwo31) {
                ASSERT_EQ(got, 0x7fffffffu) << "x=" << x << " a=" << r.a;
            } else {
                worst.add(got, t, x);
            }
        }
        EXPECT_LE(worst.error, 1.0L) << "a=" << r.a << " x=" << worst.at;
    }
}

// Powers of two must come out exact, not merely within a unit. The extreme pairs show that the
// whole exponent x / 2^24 + a decides: INT32_MIN as x is only -128 octaves, so with a at INT32_MAX
// the result still saturates.
TEST(Exp2Q24, ExactValuesAndLimits) {
    struct Case { int32_t x, a; uint32_t want; };
    const Case cases[] = {
        {0, 0, 1},
        {1 << 24, 0, 2},
        {0, 30, 1u << 30},
        {-(1 << 24) + (31 << 24), 0, 1u << 30},  // half a cycle per sample once doubled
        {-(1 << 24), 31, 1u << 30},
        {31 << 24, 0, 0x7fffffff},               // 2^31 itself no longer fits
        {0, 31, 0x7fffffff},
        {(31 << 24) + 1, 0, 0x7fffffff},
        {INT32_MAX, 0, 0x7fffffff},
        {0, INT32_MAX, 0x7fffffff},
        {INT32_MIN, INT32_MAX, 0x7fffffff},
        {-1, 0, 0},                              // just below 1
        {0, -1, 0},
        {INT32_MIN, 0, 0},
        {0, INT32_MIN, 0},
        {INT32_MAX, INT32_MIN, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exp2_q24(c.x, c.a), c.want) << "x=" << c.x << " a=" << c.a;
    }
    // 2^31 is half of a 2^32 phase cycle. The routine saturates just below it, so the increment is
    // reached by doubling a result of 2^30.
    EXPECT_EQ(2 * exp2_q24((-1 + 31) << 24, 0), 1u << 31);  // Nyquist as a phase increment
}

TEST(Exp2Frac, WholeFractionRangeWithinOneUnit) {
    std::vector<uint32_t> fs;
    // The counter must be 64 bits wide: 0xffff steps of 0x10001 land exactly on 0xffffffff, and a
    // 32-bit counter would then wrap to 0x10000 and never end the loop.
    for (uint64_t f = 0; f <= 0xffffffffu; f += 0x10001) fs.push_back(static_cast<uint32_t>(f));
    for (uint32_t i = 0; i < 4096; ++i) fs.push_back(0xffffffffu - i);  // next to 2.0
    Worst worst;
    for (uint32_t f : fs) {
        const uint32_t got = exp2_frac(f);
        // The result is a Q31 value from 1.0 up to 2.0, so its top bit is always set. Rounding up
        // past 2.0 near the largest f would wrap to a small number and fail here.
        ASSERT_GE(got, 0x80000000u) << "f=" << f;
        worst.add(got, std::exp2l(f / kTwo32) * kTwo31, f);
    }
    EXPECT_LE(worst.error, 1.0L) << "f=" << worst.at;
    EXPECT_EQ(exp2_frac(0), 0x80000000u);
}

TEST(Log2Q24, PowersOfTwoExactOthersWithinOneUnit) {
    for (int k = 0; k < 32; ++k) EXPECT_EQ(log2_q24(1u << k), k << 24) << "k=" << k;
    // Zero has no logarithm; it gives a value far below the 0 that an argument of 1 gives.
    EXPECT_EQ(log2_q24(0), -0x7fffffff);

    std::vector<uint32_t> vs;
    for (uint32_t v = 1; v <= 70000; ++v) vs.push_back(v);
    // The step grows with v, which spreads several thousand values over each octave rather than
    // crowding them into the top one.
    for (long double v = 70000; v < kTwo32; v = v * 1.0001L + 1) {
        vs.push_back(static_cast<uint32_t>(v));
    }
    vs.push_back(0xffffffffu);
    Worst worst;
    for (uint32_t v : vs) worst.add(log2_q24(v), std::log2l(v) * kTwo24, v);
    EXPECT_LE(worst.error, 1.0L) << "v=" << worst.at;
}

TEST(PitchBase, Log2Of440OverEngineRate) {
    // 440 / rate is about 0.00997, so the expected value is negative, about -6.65 octaves.
    const long double rate = 24000000.0L / 544;
    // The difference of two values each within one unit.
    EXPECT_NEAR(pitch_base_q24(), std::log2l(440 / rate) * kTwo24, 2.0L);
}

TEST(SqrtQ30, IsTheIntegerSquareRootOfVTimes2To30) {
    std::vector<uint32_t> vs = {0, 1, 2, 3, 1u << 28, 1u << 30, 0xfffffffeu, 0xffffffffu};
    for (uint64_t v = 5; v <= 0xffffffffu; v += 0x1003f) vs.push_back(static_cast<uint32_t>(v));
    for (uint32_t v : vs) {
        const uint64_t r = sqrt_q30(v);
        const uint64_t n = static_cast<uint64_t>(v) << 30;
        // r is the floor of the root exactly when r^2 <= n < (r + 1)^2, which needs no floating
        // point. For v = 2, n is 2^31 and r is 46340.
        ASSERT_LE(r * r, n) << "v=" << v;
        ASSERT_GT((r + 1) * (r + 1), n) << "v=" << v;
    }
    EXPECT_EQ(sqrt_q30(1u << 30), 1u << 30);  // sqrt(1.0)
    EXPECT_EQ(sqrt_q30(1u << 28), 1u << 29);  // sqrt(0.25)
}

// The nested series to x^11, evaluated exactly in long double.
long double sine_series(long double x) {
    const long double z = x * x;
    // Each divisor is the product of the next two integers, so the factorials build up by nesting:
    // the x^5 term gets 1 / (6 * 20) = 1/120.
    return x * (1 - z / 6 * (1 - z / 20 * (1 - z / 42 * (1 - z / 72 * (1 - z / 110)))));
}

// The reference is the shortened series, not std::sin: the first dropped term, x^13/13!, reaches
// about 61 units at the quarter cycle, far over the tolerance.
TEST(SinQ30, QuarterCyclesEitherSideWithinOneUnitOfTheSeries) {
    Worst worst;
    for (int64_t x = -kHalfPiQ30; x <= kHalfPiQ30; x += 4093) {
        worst.add(sin_q30(static_cast<int32_t>(x)), sine_series(x / kTwo30) * kTwo30, x);
    }
    // The stride of 4093 steps over 0 and stops 1197 short of the upper end, so these points are
    // added by hand.
    for (int32_t x : {-kHalfPiQ30, -1, 0, 1, kHalfPiQ30}) {
        worst.add(sin_q30(x), sine_series(x / kTwo30) * kTwo30, x);
    }
    EXPECT_LE(worst.error, 1.0L) << "x=" << worst.at;
    // The series falls short of the true sine at the end of the quarter cycle.
    EXPECT_LT(sin_q30(kHalfPiQ30), std::lround(std::sin(kHalfPiQ30 / kTwo30) * kTwo30) - 40);
}

TEST(DivQ30, ExactQuotientOrSaturation) {
    struct Pair { uint32_t a, b; };
    std::vector<Pair> pairs = {
        {0, 0}, {1, 0}, {0xffffffffu, 0}, {0, 5}, {1, 1}, {2, 1}, {3, 2}, {1, 3},
        {1, 0xffffffffu}, {0xffffffffu, 0xffffffffu}, {0xfffffffdu, 0x7fffffffu},
        {0xfffffffeu, 0x7fffffffu}, {0x7fffffffu, 0x40000000u}, {0x80000000u, 0x40000000u},
    };
    uint32_t s = 12345;
    for (int i = 0; i < 200000; ++i) {
        // Shifting by 0 to 31 bits spreads the operands over all magnitudes, so both tiny and
        // saturating quotients turn up.
        const uint32_t a = xorshift32(&s) >> (s & 31);
        const uint32_t b = xorshift32(&s) >> (s & 31);
        pairs.push_back({a, b});
    }
    for (const Pair& p : pairs) {
        // Starting from the saturated value covers a zero divisor, 0/0 included. 0x7fffffff /
        // 0x40000000 just fits, while 0x80000000 / 0x40000000 is 2^31 and is capped.
        uint64_t want = 0x7fffffff;
        if (p.b != 0) {
            const uint64_t q = (static_cast<uint64_t>(p.a) << 30) / p.b;
            if (q < want) want = q;
        }
        ASSERT_EQ(div_q30(p.a, p.b), want) << "a=" << p.a << " b=" << p.b;
    }
}

TEST(KnobExpansion, EndpointsMidpointAndStretch) {
    struct Case { uint32_t k, to24, toq30; };
    const Case cases[] = {
        {0, 0, 0}, {0x8000, 0x800080, 0x20002001}, {0xffff, 0xffffff, 0x40000000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(expand_24(c.k), c.to24) << "k=" << c.k;
        EXPECT_EQ(expand_q30(c.k), c.toq30) << "k=" << c.k;
    }
    // Every knob lands within one unit of the straight line through the endpoints, strictly rising.
    Worst w24, wq30;
    for (uint32_t k = 0; k <= 0xffff; ++k) {
        // The slopes differ because full knob is 2^24 - 1 on this scale but exactly 2^30 on the
        // other. At 0x8000 this line gives about 8388735.5, against 0x800080 = 8388736.
        w24.add(expand_24(k), k * (kTwo24 - 1) / 65535, k);
        wq30.add(expand_q30(k), k * kTwo30 / 65535, k);
        if (k > 0) {
            ASSERT_GT(expand_24(k), expand_24(k - 1)) << "k=" << k;
            ASSERT_GT(expand_q30(k), expand_q30(k - 1)) << "k=" << k;
        }
    }
    EXPECT_LE(w24.error, 1.0L) << "k=" << w24.at;
    EXPECT_LE(wq30.error, 1.0L) << "k=" << wq30.at;
}

TEST(SineTable, EntriesAndInterpolation) {
    std::array<int32_t, 1025> ref;
    for (int i = 0; i < 1024; ++i) {
        ref[i] = static_cast<int32_t>(std::lround(32767 * std::sin(2 * kPi * i / 1024)));
    }
    // The extra entry repeats the first, so interpolation from entry 1023 can read its neighbour
    // without wrapping the index.
    ref[1024] = ref[0];
    for (int i = 0; i <= 1024; ++i) ASSERT_EQ(sine_table[i], ref[i]) << "i=" << i;

    // Rounding of the entries, truncation of the interpolation and the curvature between entries.
    const long double bound = 0.5L + 1 + 32767 * (2 * kPi / 1024) * (2 * kPi / 1024) / 8;
    Worst worst;
    for (uint64_t phase = 0; phase <= 0xffffffffu; phase += 0x3fff1) {
        const uint32_t p = static_cast<uint32_t>(phase);
        const int32_t got = sine_lookup(p);
        // The top 10 bits pick the entry, the next 15 are the fraction and the low 7 are dropped.
        // Phase 0x200000 is halfway from entry 0 (0) to entry 1 (201) and gives 100.
        const uint32_t i = p >> 22;
        const int32_t frac = static_cast<int32_t>((p >> 7) & 0x7fff);
        ASSERT_EQ(got, ref[i] + ((ref[i + 1] - ref[i]) * frac >> 15)) << "phase=" << p;
        worst.add(got, 32767 * std::sin(2 * kPi * p / kTwo32), p);
    }
    // The bound is about 1.65, of which the curvature adds only 0.15.
    EXPECT_LE(worst.error, bound) << "phase=" << worst.at;
    EXPECT_EQ(sine_lookup(0xffffffffu), ref[1023] + ((ref[1024] - ref[1023]) * 0x7fff >> 15));
}

// The xorshift step as a 32x32 matrix over GF(2): column j is the image of bit j.
struct BitMatrix {
    std::array<uint32_t, 32> col{};
    uint32_t apply(uint32_t v) const {
        uint32_t r = 0;
        for (int j = 0; j < 32; ++j) r ^= ((v >> j) & 1) ? col[j] : 0;
        return r;
    }
    BitMatrix operator*(const BitMatrix& b) const {  // this after b
        BitMatrix m;
        // Column j of the product is where this matrix sends b's image of bit j, so applying the
        // product equals applying b first.
        for (int j = 0; j < 32; ++j) m.col[j] = apply(b.col[j]);
        return m;
    }
    bool operator==(const BitMatrix& b) const { return col == b.col; }
};

BitMatrix identity() {
    BitMatrix m;
    for (int j = 0; j < 32; ++j) m.col[j] = 1u << j;
    return m;
}

// I + (shift by k): shifting moves bit j to bit j + k, dropping what leaves the word.
BitMatrix one_plus_shift(int k) {
    BitMatrix m = identity();
    for (int j = 0; j < 32; ++j) {
        const int to = j + k;
        // The XOR keeps the bit's own identity entry, as in v ^ (v << k); a negative k shifts
        // right. With k = 13, column 0 becomes 0x2001, while columns from 19 up stay as they were.
        if (to >= 0 && to < 32) m.col[j] ^= 1u << to;
    }
    return m;
}

BitMatrix power(BitMatrix m, uint64_t n) {
    BitMatrix r = identity();
    // Square and multiply: n = 5 combines m and m^4. The order of r * m does not matter, since
    // powers of one matrix commute.
    for (; n != 0; n >>= 1, m = m * m) {
        if (n & 1) r = r * m;
    }
    return r;
}

TEST(Xorshift32, MatchesTheLinearRecurrenceAndNeverReachesZero) {
    // Reads from right to left: left by 13, right by 17, then left by 5. The factors do not
    // commute, so their order must stay.
    const BitMatrix step = one_plus_shift(5) * one_plus_shift(-17) * one_plus_shift(13);
    const uint32_t seed = 0x9e3779b9u;

    uint32_t state = seed;
    uint32_t ref = seed;
    for (int i = 0; i < 10000; ++i) {
        const uint32_t got = xorshift32(&state);
        ref = step.apply(ref);
        ASSERT_EQ(got, ref) << "step " << i;
        ASSERT_EQ(state, got) << "step " << i;
        ASSERT_NE(got, 0u) << "step " << i;
    }
    constexpr uint64_t kFar = 1u << 20;
    // Counting on from 10000 includes the steps already taken, so the state has moved exactly 2^20
    // steps from the seed when it meets the matrix power.
    for (uint64_t i = 10000; i < kFar; ++i) xorshift32(&state);
    EXPECT_EQ(state, power(step, kFar).apply(seed));

    // Order 2^32 - 1 (3 * 5 * 17 * 257 * 65537): the step is invertible, so 0 has no
    // non-zero predecessor, and all non-zero states form one cycle.
    constexpr uint64_t kPeriod = 0xffffffffu;
    EXPECT_TRUE(power(step, kPeriod) == identity());
    // The identity at kPeriod only shows that the order divides it. Any smaller divisor would also
    // divide kPeriod / p for one of these primes, so ruling those out proves the order is the full
    // period.
    for (uint64_t p : {3u, 5u, 17u, 257u, 65537u}) {
        EXPECT_FALSE(power(step, kPeriod / p) == identity()) << "p=" << p;
    }
}

}  // namespace
