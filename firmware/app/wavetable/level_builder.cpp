// The band-limited level builder: pre-emphasised harmonics through an inverse FFT per level.
#include "level_builder.h"

#include "band_tables.h"
#include "table_fft.h"

namespace {

constexpr int32_t kLevelLog2[TABLE_LEVELS] = {8, 7, 6, 5, 5, 5};
constexpr int32_t kLevel0 = 256;

int32_t g_re[FFT_MAX_POINTS];
int32_t g_im[FFT_MAX_POINTS];

inline int32_t clamp_part(int32_t v) {
    return v > SPECTRUM_LIMIT ? SPECTRUM_LIMIT : v < -SPECTRUM_LIMIT ? -SPECTRUM_LIMIT : v;
}

// Q14 product to Q2: v x e / 2^12, rounded.
inline int32_t lift_q2(int32_t v, int32_t e) { return int32_t((int64_t(v) * e + 2048) >> 12); }

inline int32_t round_shift(int32_t v, int32_t bits) { return (v + (1 << (bits - 1))) >> bits; }

// v x 16384 / VORNA_EMPH[h], rounded.
inline int32_t unlift(int32_t v, int32_t h) { return int32_t((int64_t(v) * kEmphInverseQ30[h] + (1 << 29)) >> 30); }

// The forward FFT of 256 real samples (already in g_re, g_im zero) into spectrum parts, shifting the
// raw sums right by `shift` bits; the emphasis is optionally taken out.
void spectrum_from_fft(Spectrum* out, int32_t shift, bool remove_emphasis) {
    fft_int(g_re, g_im, 8, false);
    out->c[0] = out->s[0] = 0;
    for (int32_t h = 1; h <= SPECTRUM_HARMONICS; ++h) {
        int32_t c = round_shift(g_re[h], shift);
        int32_t s = -round_shift(g_im[h], shift);
        if (remove_emphasis) {
            c = unlift(c, h);
            s = unlift(s, h);
        }
        out->c[h] = clamp_part(c);
        out->s[h] = clamp_part(s);
    }
}

}  // namespace

void spectrum_clear(Spectrum* s) {
    for (int32_t h = 0; h <= SPECTRUM_HARMONICS; ++h) s->c[h] = s->s[h] = 0;
}

void render_levels(const Spectrum& s, FrameLevels* out, int32_t first_level) {
    for (int32_t L = first_level; L < TABLE_LEVELS; ++L) {
        const int32_t n = kLevelLength[L];
        for (int32_t i = 0; i < n; ++i) g_re[i] = g_im[i] = 0;
        for (int32_t h = 1; h <= kLevelHarmonics[L]; ++h) {
            const int32_t e = VORNA_EMPH[h * kLevel0 / n];
            g_re[h] = lift_q2(clamp_part(s.c[h]), e);
            g_im[h] = -lift_q2(clamp_part(s.s[h]), e);
        }
        fft_int(g_re, g_im, kLevelLog2[L], true);
        int32_t* x = out->x_q2 + kLevelStart[L];
        for (int32_t i = 0; i < n; ++i) x[i] = g_re[i];
    }
}

int32_t levels_peak_q2(const FrameLevels& v, int32_t first_level) {
    int32_t peak = 0;
    for (int32_t i = kLevelStart[first_level]; i < FRAME_BYTES; ++i) {
        int32_t a = v.x_q2[i] < 0 ? -v.x_q2[i] : v.x_q2[i];
        if (a > peak) peak = a;
    }
    return peak;
}

void store_levels(const FrameLevels& v, int32_t gain_q22, int8_t* block, int32_t frames, int32_t f,
                  int32_t first_level) {
    for (int32_t L = first_level; L < TABLE_LEVELS; ++L) {
        const int32_t n = kLevelLength[L];
        const int32_t* x = v.x_q2 + kLevelStart[L];
        int8_t* to = block + kLevelStart[L] * frames + f * n;
        for (int32_t i = 0; i < n; ++i) {
            int64_t y = (int64_t(x[i]) * gain_q22 + (int64_t(1) << 23)) >> 24;
            to[i] = int8_t(y > 127 ? 127 : y < -127 ? -127 : y);
        }
    }
}

int32_t gain_for_peak_q22(int32_t peak_q2) {
    if (peak_q2 <= 0) return 0;
    // 127 x 2^24 / peak, rounded down so the peak lands at 127 and no higher.
    return int32_t((int64_t(127) << 24) / peak_q2);
}

void build_frame(const Spectrum& s, int32_t gain_q22, int8_t* block, int32_t frames, int32_t f) {
    static FrameLevels levels;
    render_levels(s, &levels);
    store_levels(levels, gain_q22, block, frames, f);
}

void analyse_level0(const int8_t* samples, Spectrum* out) {
    // Samples in Q8; c = 2 Re X / 256 samples = Re X / 128, in 1/1024 sample: Re X x 8, so the Q8
    // sums shift right by 5.
    for (int32_t i = 0; i < kLevel0; ++i) {
        g_re[i] = int32_t(samples[i]) * 256;
        g_im[i] = 0;
    }
    spectrum_from_fft(out, 5, true);
}

void analyse_cycle_q15(const int16_t* samples, Spectrum* out) {
    // c = 2 Re X / 256 in Q15: Re X / 128; the sums of 256 Q15 values stay below 2^23.
    for (int32_t i = 0; i < kLevel0; ++i) {
        g_re[i] = samples[i];
        g_im[i] = 0;
    }
    spectrum_from_fft(out, 7, false);
}
