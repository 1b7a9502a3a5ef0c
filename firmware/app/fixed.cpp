// Fixed-point math routines of the voice engine: exp2, log2, sqrt, sin, divide, noise, sine table.
#include "fixed.h"

const int16_t sine_table[1025] = {
#include "sine_table.inc"
};

namespace {

// (p * f) >> 32 for unsigned p below 2^63 and a Q32 multiplier f, exact, from 32x32 products.
inline uint64_t mul_hi32(uint64_t p, uint32_t f) {
    return (p >> 32) * f + (((p & 0xffffffffu) * f) >> 32);
}

// (p * z) >> 30 for signed p and unsigned z, exact, from 32x32 products.
inline int64_t mul_s30(int64_t p, uint32_t z) {
    const int64_t hi = p >> 32;
    const uint64_t lo = static_cast<uint64_t>(p) & 0xffffffffu;
    return hi * static_cast<int64_t>(z) * 4 + static_cast<int64_t>((lo * z) >> 30);
}

// floor(r * 2^bits / d) for r < d < 2^62, by shift-and-subtract (no division instruction needed).
inline uint32_t div_bits(uint64_t r, uint64_t d, int bits) {
    uint32_t q = 0;
    for (int i = 0; i < bits; ++i) {
        r <<= 1;
        const uint64_t take = 0 - static_cast<uint64_t>(r >= d);
        r -= d & take;
        q = (q << 1) | static_cast<uint32_t>(take & 1);
    }
    return q;
}

// 2^f for a Q32 fraction f, in Q62 (2^62..2^63): Taylor series of e^(f ln 2) to the 12th power,
// Horner form, coefficients ln2^k / k! rounded to Q62. The tail past the 12th power is below
// 1.4e-12, so after rounding to Q31 the result is still well within one unit.
uint64_t exp2_q62(uint32_t f) {
    static const uint64_t c[13] = {
        0x4000000000000000u, 0x2c5c85fdf473de6bu, 0x0f5fdeffc162c754u, 0x038d611ae09417f1u,
        0x009d955b7dd273b9u, 0x0015d87fe78a6731u, 0x0002861225f0d8f1u, 0x00003ff97f8b1162u,
        0x0000058b0088e972u, 0x0000006d494f4e58u, 0x00000007933d4563u, 0x000000007a32b1cdu,
        0x00000000070ef594u,
    };
    uint64_t p = c[12];
    for (int k = 11; k >= 0; --k) p = c[k] + mul_hi32(p, f);
    return p;
}

}  // namespace

uint32_t exp2_q24(int32_t x, int32_t a) {
    const int64_t e = static_cast<int64_t>(x) + static_cast<int64_t>(a) * (1 << 24);
    const int64_t n = e >> 24;
    if (n < 0) return 0;
    if (n >= 31) return 0x7fffffff;
    const uint32_t f = static_cast<uint32_t>(e & 0xffffff) << 8;
    const int shift = 62 - static_cast<int>(n);
    const uint64_t r = (exp2_q62(f) + (uint64_t{1} << (shift - 1))) >> shift;
    return r > 0x7fffffff ? 0x7fffffffu : static_cast<uint32_t>(r);
}

uint32_t exp2_frac(uint32_t f) {
    const uint64_t r = (exp2_q62(f) + (uint64_t{1} << 30)) >> 31;
    return r > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(r);
}

int32_t log2_q24(uint32_t v) {
    if (v == 0) return -0x7fffffff;
    // Normalise to m in [1, 2) as unsigned Q31; e is the position of the top bit.
    uint32_t m = v;
    int32_t e = 31;
    if (!(m >> 16)) { m <<= 16; e -= 16; }
    if (!(m >> 24)) { m <<= 8;  e -= 8; }
    if (!(m >> 28)) { m <<= 4;  e -= 4; }
    if (!(m >> 30)) { m <<= 2;  e -= 2; }
    if (!(m >> 31)) { m <<= 1;  e -= 1; }
    // y = (m - 1) / (m + 1) in Q32, below 1/3.
    const uint32_t num = m - 0x80000000u;
    const uint64_t den = static_cast<uint64_t>(m) + 0x80000000u;
    const uint64_t y = div_bits(num, den, 32);
    // ln(m) / 2 = atanh(y) = y (1 + z/3 + z^2/5 + ... + z^7/15), z = y^2; the tail past y^15
    // is below 0.03 of a Q24 unit. Coefficients 1/(2j+1) in Q32.
    static const uint32_t c[7] = {
        0x55555555u, 0x33333333u, 0x24924925u, 0x1c71c71cu, 0x1745d174u, 0x13b13b14u, 0x11111111u,
    };
    const uint64_t z = (y * y) >> 32;
    uint64_t q = c[6];
    for (int j = 5; j >= 0; --j) q = c[j] + ((q * z) >> 32);
    const uint64_t s = y + ((y * ((q * z) >> 32)) >> 32);  // atanh(y), Q32
    // log2(m) = 2 atanh(y) / ln 2; s (Q32) times 1/ln 2 (Q31) is log2(m) in Q62.
    const uint64_t l = (s * 0xb8aa3b29u + (uint64_t{1} << 37)) >> 38;
    return e * (1 << 24) + static_cast<int32_t>(l);
}

uint32_t sqrt_q30(uint32_t v) {
    // Digit-by-digit integer square root of v * 2^30. That is below 2^62, so the root is
    // below 2^31 and never needs saturating.
    uint64_t n = static_cast<uint64_t>(v) << 30;
    uint64_t r = 0;
    for (uint64_t bit = uint64_t{1} << 62; bit != 0; bit >>= 2) {
        const uint64_t t = r + bit;
        const uint64_t take = 0 - static_cast<uint64_t>(n >= t);
        n -= t & take;
        r = (r >> 1) + (bit & take);
    }
    return static_cast<uint32_t>(r);
}

int32_t sin_q30(int32_t x) {
    constexpr int32_t half_pi = 1686629713;  // pi/2 in Q30
    if (x > half_pi) x = half_pi;
    if (x < -half_pi) x = -half_pi;
    // The engine's sine is the series x (1 - x^2/6 (1 - x^2/20 (1 - x^2/42 (1 - x^2/72 (1 - x^2/110))))),
    // that is up to x^11 (it falls short of the true sine by about 60 Q30 units at pi/2: the
    // sound is defined by the series, not by sin). z = x^2 in Q30 (rounded), the sum in Q62.
    static const int64_t c[6] = {
        0x4000000000000000, -0x0aaaaaaaaaaaaaab, 0x0088888888888889, -0x0003403403403403,
        0x00000b8ef1d2ab64, -0x0000001ae64567f5,
    };
    const uint64_t xx = static_cast<uint64_t>(static_cast<int64_t>(x) * x);
    const uint32_t z = static_cast<uint32_t>((xx + (uint64_t{1} << 29)) >> 30);
    int64_t p = c[5];
    for (int k = 4; k >= 0; --k) p = c[k] + mul_s30(p, z);
    // x (Q30) times p (Q62), rounded to Q30.
    const int64_t hi = p >> 32;
    const int64_t lo = static_cast<int64_t>(static_cast<uint64_t>(p) & 0xffffffffu);
    const int64_t t = x * hi + ((x * lo) >> 32);
    return static_cast<int32_t>((t + (int64_t{1} << 29)) >> 30);
}

uint32_t div_q30(uint32_t a, uint32_t b) {
    // The quotient reaches 2^31 exactly when a >= 2b.
    if (b == 0 || a >= 2 * static_cast<uint64_t>(b)) return 0x7fffffff;
#if FIXED_NATIVE_DIV64
    return static_cast<uint32_t>((static_cast<uint64_t>(a) << 30) / b);
#else
    // The others (32-bit cores link no division helpers): one bit at a time.
    const uint32_t whole = a >= b;
    const uint32_t rest = a - (whole ? b : 0);
    return (whole << 30) | div_bits(rest, b, 30);
#endif
}

int32_t pitch_base_q24() {
    // Two series evaluations, worked out at the first call and kept (every filter set-up asks).
    static int32_t base = 1;  // 1: not yet known (the value is negative)
    if (base == 1) base = log2_q24(440 * 544) - log2_q24(24000000);
    return base;
}
