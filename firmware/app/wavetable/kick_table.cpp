// ICANHASKICK: a kick drum laid out along the table. Sweep WT POS from the start to the end with
// a fast envelope while holding a low note: the first frames are the click and a pitch eight
// times the note's, falling frame by frame onto the note itself, ever rounder and softer.
#include "kick_table.h"

#include "fixed.h"
#include "table_fft.h"

namespace {

constexpr int32_t kCycle = 256;
constexpr int32_t kPrecision = 4;                // extra bits through the FFT
constexpr int32_t kBumpHarmonics = 16;           // the falling pitch never lies above harmonic 8
constexpr int32_t kClickFrames = 10;
constexpr int32_t kClickFirstHarmonic = 6;
constexpr uint32_t kClickSeed = 0x4b1c6e5du;     // the click's phases: fixed, so it morphs smoothly
constexpr int32_t kOutputQ15 = 25559;            // 0.78: the loudest frame stays clear of clipping
constexpr int32_t kEndDrive_q16 = 45875;         // 0.7: the tail is round
// e^(-f / k) as 2^(-f x c) with c = 2^24 / (k ln 2), for the falls of pitch (k = 9), drive (k = 12)
// and click (k = 1.6). Tuned by ear against a drum machine's kick.
constexpr int32_t kPitchFall = 2689378;
constexpr int32_t kDriveFall = 2017034;
constexpr int32_t kClickFall = 15127754;

int32_t g_re[kCycle];
int32_t g_im[kCycle];

// e^(-f / k) in Q16 from its 2^(-f c) constant.
int32_t fall_q16(int32_t f, int32_t c) { return int32_t(exp2_q24(-f * c, 16)); }

// exp(-d^2) in Q15 for d in Q16.
int32_t gaussian_q15(int64_t d_q16) {
    if (d_q16 < 0) d_q16 = -d_q16;
    if (d_q16 >= 5 * ONE_Q16) return 0;
    const int64_t d2_q24 = (d_q16 * d_q16) >> 8;
    const int64_t e_q24 = (d2_q24 * 94548) >> 16;  // d^2 / ln 2 (94548 = 65536 / ln 2)
    return int32_t(exp2_q24(int32_t(-e_q24), 15));
}

void add_part(int32_t h, int64_t a_q15, uint32_t phase, Spectrum* s) {
    // a sin(2 pi h t + phase): cosine part a sin(phase), sine part a cos(phase).
    s->c[h] += int32_t((a_q15 * sine_lookup(phase)) >> 15);
    s->s[h] += int32_t((a_q15 * sine_lookup(phase + (1u << 30))) >> 15);
}

// The unshaped frame: a body at the falling pitch, a little warmth, the click.
void raw_spectrum(int32_t f, Spectrum* s) {
    spectrum_clear(s);
    const int32_t fall = fall_q16(f, kPitchFall);
    const int64_t pitch_q16 = ONE_Q16 + 7 * int64_t(fall);        // 8 at the start, then 1
    const int64_t width_q16 = 36045 + (int64_t(fall) * 3 >> 2);    // 0.55 + 0.75 e^(-f / 9)
    for (int32_t h = 1; h <= kBumpHarmonics; ++h) {
        const int64_t d_q16 = (int64_t(h) * ONE_Q16 - pitch_q16) * ONE_Q16 / width_q16;
        add_part(h, gaussian_q15(d_q16), 0, s);
    }
    add_part(2, 3277, 0, s);  // 0.1 of an octave and of a twelfth, for warmth
    add_part(3, 1638, 0, s);
    if (f >= kClickFrames) return;
    const int64_t click_q15 = (int64_t(11469) * fall_q16(f, kClickFall)) >> 16;  // 0.35 e^(-f / 1.6)
    uint32_t seed = kClickSeed;
    for (int32_t h = kClickFirstHarmonic; h <= SPECTRUM_HARMONICS; ++h) {
        const uint32_t phase = xorshift32(&seed);
        // (h / 6)^-0.7: a bright but falling hiss
        const int32_t tilt_q16 = int32_t(exp2_q24(-int32_t((int64_t(log2_q24(uint32_t(h))) - log2_q24(6)) * 7 / 10), 16));
        add_part(h, (click_q15 * tilt_q16) >> 16, phase, s);
    }
}

// The cycle of a spectrum in Q15 with kPrecision extra bits.
void cycle_of(const Spectrum& s) {
    for (int32_t i = 0; i < kCycle; ++i) g_re[i] = g_im[i] = 0;
    for (int32_t h = 1; h < kCycle / 2; ++h) {
        g_re[h] = s.c[h] * (1 << kPrecision);
        g_im[h] = -s.s[h] * (1 << kPrecision);
    }
    fft_int(g_re, g_im, 8, true);
}

// A cubic soft clip of a Q15 value: 1.5 u - 0.5 u^3 up to 1, then flat.
int32_t soft_clip_q15(int64_t u) {
    if (u >= 32768) return 32767;
    if (u <= -32768) return -32767;
    const int64_t u3 = ((u * u) >> 15) * u >> 15;
    return int32_t((3 * u - u3) >> 1);
}

}  // namespace

void kick_spectrum(int32_t f, Spectrum* out) {
    spectrum_clear(out);
    if (uint32_t(f) >= uint32_t(KICK_FRAMES)) return;
    static Spectrum raw;
    static int16_t shaped[kCycle];
    raw_spectrum(f, &raw);
    cycle_of(raw);
    int32_t peak = 1;
    for (int32_t i = 0; i < kCycle; ++i) {
        const int32_t a = g_re[i] < 0 ? -g_re[i] : g_re[i];
        if (a > peak) peak = a;
    }
    // Driven into the clip hard at the start and hardly at the end: 0.7 + 1.8 e^(-f / 12).
    const int64_t drive_q16 = kEndDrive_q16 + ((int64_t(fall_q16(f, kDriveFall)) * 9) / 5);
    const int64_t per_peak_q30 = (drive_q16 << 14) / peak;  // drive / peak, Q30 of a Q15 value
    for (int32_t i = 0; i < kCycle; ++i) {
        const int64_t u = (int64_t(g_re[i]) * per_peak_q30) >> 15;
        shaped[i] = int16_t((int64_t(soft_clip_q15(u)) * kOutputQ15) >> 15);
    }
    analyse_cycle_q15(shaped, out);
}
