// The EQ: band coefficients from FREQ, Q, GAIN and TYPE, and the two bands in series.
#include "eq.h"

#include "fixed.h"
#include "fx_trig.h"
#include "synth/patch_read.h"

namespace {

// Turns each band's knobs into target coefficients at set-up, then runs the signal through both
// bands frame by frame while the coefficients in use move linearly to those targets over one
// block. Both channels share the coefficients and differ only in their filter memories. The first
// set-up has to be a fresh one, because it fills the values that the glide starts from and clears
// the memories.
constexpr int32_t COEFF_LIMIT = 0x7f000000;
constexpr int32_t LOG2_LOWEST_W_Q24 = -156851198;  // log2(pi 21.533203 Hz / rate)
constexpr int64_t OCTAVES_PER_FREQ_Q24 = 165409425;  // 9.85917: 21.5 Hz to 20 kHz
constexpr int64_t OCTAVES_PER_DB_Q30 = 89172326;     // 0.0830482: A = 10^(dB / 40)
constexpr int32_t SERIES_LIMIT_Q24 = 5033165;        // 0.3 rad: below it tan is its series

struct BandParams {
    int32_t type, freq, res, gain;
};
const BandParams kBands[EQ_BANDS] = {{EQ_TYPE1, EQ_FREQ1, EQ_RES1, EQ_GAIN1}, {EQ_TYPE2, EQ_FREQ2, EQ_RES2, EQ_GAIN2}};

int64_t mul24_wide(int64_t a, int64_t b) { return (a * b) >> 24; }
int32_t mul24(int64_t a, int64_t b) { return int32_t(mul24_wide(a, b)); }
int32_t saturate(int64_t v) { return int32_t(v > COEFF_LIMIT ? COEFF_LIMIT : v < -COEFF_LIMIT ? -COEFF_LIMIT : v); }
// The sign is taken off first because the division is unsigned; a zero or negative divisor and an
// oversized quotient both end at the limit, 127.0.
int32_t ratio24(int64_t num, int64_t den) {
    if (den <= 0) return COEFF_LIMIT;
    const bool negative = num < 0;
    const uint64_t q = udiv64(uint64_t(negative ? -num : num) << 24, uint32_t(den));
    const int32_t v = q > uint64_t(COEFF_LIMIT) ? COEFF_LIMIT : int32_t(q);
    return negative ? -v : v;
}

// tan w: the series w + w^3/3 + 2w^5/15 below 0.3 rad, the effects' tangent above.
int32_t tangent(int32_t w) {
    if (w >= SERIES_LIMIT_Q24) return fx_tan_q24(w);
    const int32_t w3 = mul24(mul24(w, w), w);
    const int32_t w5 = mul24(mul24(w3, w), w);
    // The weights are 1/3 and 2/15; the first term left out, 17w^7/315, is only about 0.00001 at
    // 0.3 rad, so the two branches meet closely.
    return w + mul24(w3, 0x555555) + mul24(w5, 0x222222);
}

// 1 / (1 + g (g + k)) in Q24, as 2^40 over the denominator in Q16 (at least 1.0, so the
// quotient fits div_q30's range: it runs per sample while the coefficients glide).
int32_t normaliser(int32_t g, int32_t k) {
    // Even with g and k both at COEFF_LIMIT the 32-bit sum is 0xfe000000 and does not wrap. With g
    // = k = 1.0 the denominator is 3.0.
    const uint64_t den = ((uint64_t(uint32_t(g) + uint32_t(k)) * uint32_t(g)) >> 24) + ONE_Q24;
    return int32_t(div_q30(ONE_Q16, uint32_t(den >> 8)) >> 6);
}

EqCoeffs band_coeffs(const uint8_t* image, int32_t band) {
    const BandParams& p = kBands[band];
    uint32_t type = patch_u8(image, p.type);
    if (type > EQ_PASS) type = EQ_SHELF;
    // dB = 48 G / 65535 - 24, then A = 2^(dB 0.0830482) and its square root by half the exponent.
    const int64_t db = int64_t(udiv64(uint64_t(patch_u16(image, p.gain)) * 3 << 28, 65535)) - 24 * ONE_Q24;
    // +24 dB gives 1.993 octaves, so A = 3.98 and A^2 = 15.85, which is the full +24 dB as an
    // amplitude.
    const int32_t octaves = int32_t((db * OCTAVES_PER_DB_Q30) >> 30);
    const int64_t a = exp2_q24(octaves, 24);
    const int64_t root_a = exp2_q24(octaves / 2, 24);
    const int64_t f = expand_24(patch_u16(image, p.freq));
    // The knob is exponential in frequency; its top, 20 kHz, is 1.424 rad, below pi/2, so the
    // tangent stays finite (about 6.8).
    int32_t g = tangent(int32_t(exp2_q24(int32_t((f * OCTAVES_PER_FREQ_Q24) >> 24) + LOG2_LOWEST_W_Q24, 24)));
    const int64_t r = expand_24(patch_u16(image, p.res));
    const int64_t r3 = mul24(mul24(r, r), r);
    // Q runs from 0.4 to 2.14 for shelves, along a cube, and from 0.1 to 19.0 otherwise, along a
    // fourth power; the damping k is its reciprocal.
    const int64_t q = type == EQ_SHELF ? mul24(0x1bdd8d8, r3) + 0x666666 : mul24(0x12e66666, mul24(r3, r)) + 0x19999a;
    int32_t k = ratio24(ONE_Q24, q);
    EqCoeffs c = {};
    const int32_t a2 = mul24(a, a);  // at most 16
    if (type == EQ_SHELF) {
        g = band == 0 ? ratio24(g, root_a) : saturate(mul24_wide(g, root_a));
        // At DC the low-pass equals the input and the band-pass is 0, so the gain is m0 + m2: A^2
        // for the low shelf, 1 for the high one. Far above the corner only m0 is left, which swaps
        // the two.
        c.m0 = band == 0 ? ONE_Q24 : a2;
        c.m1 = saturate(band == 0 ? mul24_wide(k, a - ONE_Q24) : mul24_wide(mul24_wide(k, ONE_Q24 - a), a));
        c.m2 = band == 0 ? a2 - ONE_Q24 : ONE_Q24 - a2;
    } else if (type == EQ_PEAK) {
        // At the centre the band-pass is x / k, so m1 adds A^2 - 1 and the gain is A^2. Dividing k
        // by A makes a cut mirror the equal boost.
        k = ratio24(k, a);
        c.m0 = ONE_Q24;
        c.m1 = saturate(mul24_wide(k, a2 - ONE_Q24));
    } else if (band == 0) {
        c.m0 = ONE_Q24;  // HP
        c.m1 = -k;
        c.m2 = -ONE_Q24;
    } else {
        c.m2 = ONE_Q24;  // LP
    }
    c.g = g;
    c.k = k;
    // Computed last, since the shelf and peak branches change g and k.
    c.normaliser = normaliser(g, k);
    return c;
}

bool same(const EqCoeffs& a, const EqCoeffs& b) {
    return a.g == b.g && a.k == b.k && a.m0 == b.m0 && a.m1 == b.m1 && a.m2 == b.m2;
}

// The per-frame glide of g, k, m0, m1, m2 toward the targets; the normaliser follows g and k.
struct EqGlide {
    EqCoeffs step[EQ_BANDS];
    bool moving[EQ_BANDS];
};

EqGlide glide_start(const EqState& s, int32_t frames) {
    EqGlide gl = {};
    for (int32_t b = 0; b < EQ_BANDS; ++b) {
        const EqCoeffs& n = s.now[b];
        const EqCoeffs& t = s.target[b];
        gl.moving[b] = !same(n, t);
        // Division truncates: a difference of 100 over 64 frames steps by 1 and ends 36 short,
        // which eq_process makes up after the block.
        gl.step[b] = {(t.g - n.g) / frames, 0, (t.k - n.k) / frames, (t.m0 - n.m0) / frames,
                      (t.m1 - n.m1) / frames, (t.m2 - n.m2) / frames};
    }
    return gl;
}

void glide_step(EqCoeffs& c, const EqCoeffs& step) {
    c.g += step.g;
    c.k += step.k;
    c.m0 += step.m0;
    c.m1 += step.m1;
    c.m2 += step.m2;
    c.normaliser = normaliser(c.g, c.k);
}

int32_t band_step(const EqCoeffs& c, int32_t* z, int32_t x) {
    // Solves bp = z0 + g (x - k bp - lp) and lp = z1 + g bp together, so the feedback has no
    // one-sample delay. Each memory is updated only after its old value has been used.
    const int32_t bp = mul24((int64_t(x - z[1]) * c.g >> 24) + z[0], c.normaliser);
    z[0] = 2 * bp - z[0];
    const int32_t lp = mul24(c.g, bp) + z[1];
    z[1] = 2 * lp - z[1];
    return mul24(c.m0, x) + mul24(c.m2, lp) + mul24(c.m1, bp);
}

}  // namespace

void eq_setup(EqState& s, const uint8_t* image, uint64_t, bool fresh) {
    for (int32_t b = 0; b < EQ_BANDS; ++b) {
        s.target[b] = band_coeffs(image, b);
        if (fresh) s.now[b] = s.target[b];
    }
    if (fresh)
        for (auto& channel : s.z)
            for (auto& band : channel) band[0] = band[1] = 0;
}

void eq_process(EqState& s, int32_t* left, int32_t* right, int32_t frames) {
    if (frames <= 0) return;
    const EqGlide gl = glide_start(s, frames);
    for (int32_t i = 0; i < frames; ++i) {
        // Once per frame, outside the channel loop, so both channels hear the same coefficients
        // and stereo does not glide twice as fast as mono.
        for (int32_t b = 0; b < EQ_BANDS; ++b)
            if (gl.moving[b]) glide_step(s.now[b], gl.step[b]);
        for (int32_t ch = 0; ch < (right ? 2 : 1); ++ch) {
            int32_t& x = ch == 0 ? left[i] : right[i];
            for (int32_t b = 0; b < EQ_BANDS; ++b) x = band_step(s.now[b], s.z[ch][b], x);
        }
    }
    // Lands exactly on the targets, so that the next block finds the bands at rest and skips the
    // normaliser's division.
    for (int32_t b = 0; b < EQ_BANDS; ++b) s.now[b] = s.target[b];
}

void eq_copy_left_to_right(EqState& s) {
    for (int32_t b = 0; b < EQ_BANDS; ++b) {
        // Mono blocks leave the right memories untouched, so they are stale when stereo begins.
        s.z[1][b][0] = s.z[0][b][0];
        s.z[1][b][1] = s.z[0][b][1];
    }
}
