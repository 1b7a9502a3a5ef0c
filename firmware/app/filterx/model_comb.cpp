// The comb, flanger and "FLG PHS" types: one delay line over the whole borrowed memory, read
// with a moving delay between samples (Catmull-Rom), a tone filter and feedback into the line.
#include "fixed.h"
#include "model_filter.h"
#include "model_coeffs.h"
#include "model_math.h"
#include "model_tone.h"
#include "model_types.h"

namespace {

constexpr int32_t START_DELAY_Q16 = 4 << 16;
constexpr int32_t DELAY_GLIDE = 0x1d29e6;  // share of the gap the delay moves per sample (Q30)
constexpr int32_t READ_LIMIT = 0xd55555;   // 5/6 (Q24)
constexpr int32_t FLG_PHS_STAGES = 2;

// Catmull-Rom through four Q24 points at a Q16 fraction between the middle two.
inline int32_t catmull_rom(int64_t p0, int64_t p1, int64_t p2, int64_t p3, int64_t t) {
    const int64_t a = 3 * (p1 - p2) + p3 - p0;
    const int64_t b = 2 * p0 - 5 * p1 + 4 * p2 - p3;
    const int64_t c = p2 - p0;
    return int32_t(p1 + ((t * (c + ((t * (b + ((t * a) >> 16))) >> 16))) >> 17));
}

// The line read at a distance of delay_q16 behind write.
inline int32_t read_line(const int16_t* m, int32_t length, int32_t write, int32_t delay_q16) {
    int64_t pos = (int64_t(write) << 16) - delay_q16;
    if (pos < 0) pos += int64_t(length) << 16;
    const int32_t i = int32_t(pos >> 16);
    const int32_t before = i == 0 ? length - 1 : i - 1;
    const int32_t next = ring_next(i, length);
    const int32_t after = ring_next(next, length);
    return catmull_rom(from_memory(m[before]), from_memory(m[i]), from_memory(m[next]), from_memory(m[after]),
                       pos & 0xffff);
}

}  // namespace

void comb_fit_delay(CombCoeffs& c, const DelayLayout& layout) {
    const int32_t most = layout.comb_longest << 16;
    if (c.target_q16 > most) c.target_q16 = most;
}

void comb_setup(ModelFilterState& s, const FilterParams& p) {
    CombCoeffs& c = s.coef.comb;
    const bool negative = (p.type & 1) == 0;
    const bool flg_phs = p.type == FT_FLG_PHS_PLUS || p.type == FT_FLG_PHS_MINUS;
    const bool comb = p.type < FT_FLANGE_FIRST;
    const int32_t stretched = cutoff_stretch(p.cutoff);
    const int32_t pitch = cutoff_pitch(stretched);
    const int32_t res = int32_t(expand_24(p.resonance));
    const int32_t signed_res = negative ? -res : res;
    const uint8_t kind = flg_phs ? uint8_t(TONE_HL6) : uint8_t(((p.type - FT_COMB_FIRST) & 7) >> 1);
    c.tone = tone_coeffs(kind, stretched, p.fat);
    const int64_t period = period_q16(pitch_ratio_q30(pitch));
    c.target_q16 = int32_t(period > 0x7fffffff ? 0x7fffffff : period);
    comb_fit_delay(c, s.layout);
    c.read_gain = comb ? signed_res : ONE_Q24;
    c.write_gain = comb ? ONE_Q24 : signed_res;
    c.stages = flg_phs ? FLG_PHS_STAGES : 0;
    c.allpass = flg_phs ? allpass_coeff(pitch) : 0;
    s.dry = resonant_dry(s.wet, res);
    s.wet = negative && !comb ? -(s.wet >> 1) : s.wet >> 1;
}

void comb_process(ModelFilterState& s, int32_t* x, int32_t n) {
    if (s.layout.comb_longest == 0) return;  // no memory: the samples pass unchanged
    const CombCoeffs& c = s.coef.comb;
    CombRun& r = s.run.comb;
    if (s.fresh) r.delay_q16 = START_DELAY_Q16;
    int16_t* m = s.memory;
    const int32_t length = s.memory_length, dry = s.dry, wet = s.wet, drive = s.drive;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t u = filter_shape(x[i], drive);
        const int32_t previous = r.write;
        r.write = ring_next(r.write, length);
        m[r.write] = to_memory(u);
        r.delay_q16 += mul_q30(c.target_q16 - r.delay_q16, DELAY_GLIDE);
        const int32_t read = read_line(m, length, r.write, r.delay_q16);
        int32_t v = clamp_to((int64_t(read) * c.read_gain) >> 24, READ_LIMIT);
        v = tone(r.tone, c.tone, v);
        for (int32_t k = 0; k < c.stages; ++k) v = allpass(r.allpass[k], v, c.allpass);
        m[previous] = saturate16(m[previous] + ((int64_t(c.write_gain) * v + (int64_t(1) << 34)) >> 35));
        x[i] = mix(dry, r.last_u, wet, v);
        r.last_u = u;
    }
}
