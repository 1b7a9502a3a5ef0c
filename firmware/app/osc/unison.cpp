// Unison detunes and stereo gains of one oscillator, and the voice pan law.
#include "osc/unison.h"

#include "bytes.h"
#include "fixed.h"
#include "osc/osc_fields.h"

namespace {

// f(x) = 0.70797 x (x + 1.41589), Q24 in and out.
int32_t pan_curve(int32_t x) {
    return mul_shr(mul_shr(0xb53bf3, x, 24), x + 0x16a77df, 24);
}

}  // namespace

void pan_law_q24(int32_t x, int32_t* left, int32_t* right) {
    // Outside 0..1 the product below turns negative and could flip the sign of one side's gain.
    if (x < 0) x = 0;
    if (x > ONE_Q24) x = ONE_Q24;
    // k = 0.41589 x (1 - x) lifts the middle: at x = 0.5 it is 0.104, so each side gets 0.604 x
    // 1.6557 = 1.0; at x = 0 it vanishes, leaving 1.6557 and 0.
    const int32_t k = mul_shr(mul_shr(x, ONE_Q24 - x, 24), 0x6a77df, 24);
    *left = mul_shr(ONE_Q24 - x + k, 0x1a7dc2e, 24);
    *right = mul_shr(x + k, 0x1a7dc2e, 24);
}

int32_t unison_spread_q24(uint32_t detune_knob) {
    const uint32_t d = expand_q30(detune_knob);
    const uint32_t d2 = mul_shr_u(d, d, 30);
    // d^2 times sqrt(d), then Q30 to Q24; half the knob gives about 0.177.
    return int32_t(mul_shr_u(d2, sqrt_q30(d), 30) >> 6);
}

void unison_detunes(int32_t count, int32_t range, int32_t spread_q24, int32_t detune_q24[UNISON_MAX]) {
    for (int32_t i = 0; i < UNISON_MAX; ++i) detune_q24[i] = 0;
    // Also keeps count - 1 from being a zero divisor below.
    if (count < 2) return;
    // spread x range stays below 2^30; s_i = (2i - (N - 1)) / (N - 1), split so nothing leaves
    // 32 bits (q s and r s have the same sign, so this is the truncated quotient).
    const int32_t full = spread_q24 * range;
    // With N = 4 and full = 10, q = 3 and r = 1: the last voice (s = 3) gets 9 + 1 = 10, the one
    // before it (s = 1) gets 3 + 0 = 3.
    const int32_t q = full / (count - 1), r = full % (count - 1);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t s = 2 * i - (count - 1);
        detune_q24[i] = q * s + r * s / (count - 1);
    }
}

// t's count, width, level and pan must be set before the call; they are applied to the stereo
// shape worked out here.
void unison_gains(const UnisonTable& t, int32_t blend_q24, int32_t gl[UNISON_MAX], int32_t gr[UNISON_MAX]) {
    const int32_t n = t.count;
    const int32_t w = t.width_q24;
    for (int32_t i = 0; i < UNISON_MAX; ++i) gl[i] = gr[i] = 0;
    if (n <= 1) {
        gl[0] = gr[0] = 32768;
    } else if (n == 2) {
        // Two voices mirror each other and ignore blend: width 0 puts voice 0 hard left and voice
        // 1 hard right, half width makes all four gains equal.
        const int32_t a = pan_curve(ONE_Q24 - w) >> 9, b = pan_curve(w) >> 9;
        gl[0] = a; gr[0] = b;
        gl[1] = b; gr[1] = a;
    } else {
        const int32_t b = blend_q24;
        // As blend goes from 0 to 1 the middle falls from 0.998 to 0.444 and the side voices go
        // from 0.044 to 0.591.
        const int32_t centre = 0xff7319 - mul_shr(b, 0x8dbca9, 24);
        const int32_t side = 0xb5bf7 + mul_shr(0x148bac7 - mul_shr(0xbcd5fa, b, 24), b, 24);
        const int32_t p = mul_shr(0x16a77df + w, w, 24);               // (1.41589 + w) w
        // This is p's curve at 1 - w, so p and q meet at half width.
        const int32_t q = mul_shr(0x26a77df - w, ONE_Q24 - w, 24);     // (2.41589 - w)(1 - w)
        const int32_t qs = mul_shr(q, side, 24) >> 9, ps = mul_shr(p, side, 24) >> 9;
        const int32_t qc = mul_shr(q, centre, 24) >> 9, pc = mul_shr(p, centre, 24) >> 9;
        int32_t k = 0;  // index along the side voices
        for (int32_t i = 0; i < n; ++i) {
            const bool odd = n & 1;
            if (odd && i == n / 2) {
                gl[i] = gr[i] = mul_shr(0xf53bef, centre, 24) >> 9;
            } else if (!odd && (i == n / 2 - 1 || i == n / 2)) {
                // The n & 2 term keeps the first middle voice on the side of the voice before it.
                // At width 0, n = 4 gives L L R R and n = 6 gives L R R L L R.
                const bool first = (i == n / 2 - 1) != bool(n & 2);
                gl[i] = first ? qc : pc;
                gr[i] = first ? pc : qc;
            } else {
                gl[i] = (k & 1) ? ps : qs;
                gr[i] = (k & 1) ? qs : ps;
                ++k;
            }
        }
    }
    if (n >= 2) {
        // 2^-(1 + 0.0415 n): 0.472 for two voices, 0.397 for eight.
        const int32_t g = int32_t(exp2_q24(-(n * 0xaa153 + ONE_Q24), 24));
        for (int32_t i = 0; i < n; ++i) {
            gl[i] = mul_shr(gl[i], g, 24);
            gr[i] = mul_shr(gr[i], g, 24);
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        gl[i] = mul_shr(mul_shr(gl[i], t.level_q15, 15), t.pan_l_q24, 24);
        gr[i] = mul_shr(mul_shr(gr[i], t.level_q15, 15), t.pan_r_q24, 24);
    }
}

void unison_setup(UnisonTable& t, const uint8_t* patch, int32_t osc, bool level_modulated, bool pan_modulated) {
    static uint32_t generation = 0;
    t = UnisonTable{};
    // One counter serves all tables and moves before the early return, so a silent set-up gets a
    // new value too.
    t.generation = ++generation;
    t.count = 1;
    t.pan_l_q24 = t.pan_r_q24 = ONE_Q24;
    t.level_modulated = level_modulated;
    t.pan_modulated = pan_modulated;
    if (!patch || osc < 0 || osc > 1) return;  // silent: level 0
    const int32_t o = osc * OSC_B_OFFSET;
    int32_t n = field_s8(patch, o + OF_UNISON);
    // The gain and detune arrays hold UNISON_MAX voices, and the loops over count rely on this
    // bound.
    t.count = n < 1 ? 1 : n > UNISON_MAX ? UNISON_MAX : n;
    const int32_t range = field_s8(patch, o + OF_RANGE);
    t.range = range < 0 ? 0 : range > 48 ? 48 : range;
    // As 24 bits (0xffff reaches 1.0), except that the knob's centre is the exact centre.
    const uint32_t width = field_u16(patch, o + OF_WIDTH);
    t.width_q24 = width == 0x8000 ? ONE_Q24 / 2 : int32_t(expand_24(width));
    const uint32_t level = field_u16(patch, o + OF_LEVEL);
    // Squared knob, Q32 to Q15: 0x8000 gives 8192, a quarter.
    t.level_q15 = level_modulated ? 0x7fff : int32_t((level * level + 0x8000u) >> 17);
    const uint32_t pan = field_u16(patch, o + OF_PAN);
    if (!pan_modulated && pan != 0x8000) pan_law_q24(int32_t(pan << 8), &t.pan_l_q24, &t.pan_r_q24);
    const uint32_t warp = field_u8(patch, o + OF_WARP);
    t.warp = uint8_t(warp < 28 ? warp : 0);
    const int32_t fine = clamp_i32(field_s8(patch, o + OF_FINE), -100, 100);
    const int32_t semi = clamp_i32(field_s8(patch, o + OF_SEMI), -12, 12);
    const int32_t oct = clamp_i32(field_s8(patch, o + OF_OCT), -4, 4);
    // The clamps bound this to 61 semitones, just under 2^30 in Q24.
    t.pitch_q24 = fine * ONE_Q24 / 100 + (semi + 12 * oct) * ONE_Q24;
    unison_detunes(t.count, t.range, unison_spread_q24(field_u16(patch, o + OF_DETUNE)), t.detune_q24);
    const uint32_t blend = expand_24(field_u16(patch, o + OF_BLEND));
    unison_gains(t, int32_t(mul_shr_u(blend, blend, 24)), t.gain_l_q15, t.gain_r_q15);
    // Compares the finished gains, so width and static pan both count.
    for (int32_t i = 0; i < t.count; ++i)
        if (t.gain_l_q15[i] != t.gain_r_q15[i]) t.stereo = true;
}
