// The cutoff scale and the coefficient laws of the voice filter.
#include "filter_common.h"

#include "fixed.h"

bool filter_is_svf(int32_t type) {
    return type == FT_LP12 || type == FT_LP24 || (type >= FT_HP12 && type <= FT_NOTCH24) ||
           (type >= FT_DUAL_FIRST && type <= FT_MORPH_LAST);
}

bool filter_uses_memory(int32_t type) {
    return (type >= FT_ALLPASSES && type <= FT_FLANGE_LAST) || type == FT_FLG_PHS_PLUS || type == FT_FLG_PHS_MINUS;
}

int32_t cutoff_stretch(int32_t cutoff) {
    const int64_t c = cutoff < 0 ? 0 : (cutoff > ONE_Q24 ? ONE_Q24 : cutoff);
    return int32_t((c * 0x111999a) >> 24);
}

int32_t cutoff_pitch(int32_t stretched) {
    const int64_t p = ((int64_t(stretched) - 0x8a0000) * 0xaaaaaaa80LL >> 32) + pitch_base_q24();
    return p > -ONE_Q24 ? -ONE_Q24 : int32_t(p);
}

int32_t svf_g(int32_t pitch_q24) {
    // pi f / (2 fs) in Q30: f / (2 fs) = 2^(p - 1) as Q30, times pi (Q29), >> 29.
    const uint32_t ratio_q30 = exp2_q24(pitch_q24 - ONE_Q24, 30);
    const int32_t theta = int32_t((uint64_t(ratio_q30) * 0x6487ed51u) >> 29);
    return 2 * sin_q30(theta);
}

int32_t svf_damp(uint16_t resonance) {
    const uint32_t r = expand_q30(resonance);
    return int32_t((uint32_t(ONE_Q30) - sqrt_q30(sqrt_q30(r))) >> 1);
}

// 0.5 / g - g / 8 falls to 0.5 at g = 2 (sqrt 2 - 1): up to there (cutoffs below about 12 kHz)
// the limit is 0.5 without the division. The largest g whose integer form still gives 0.5.
constexpr int32_t kLimitAtHalf = 0x3504f334;

int32_t svf_limit(int32_t g_q30) {
    if (g_q30 <= kLimitAtHalf) return ONE_Q30 / 2;
    const int64_t lim = int64_t(udiv64(uint64_t(1) << 59, uint32_t(g_q30))) - (g_q30 >> 3);
    return int32_t(lim < 0 ? 0 : (lim > ONE_Q30 / 2 ? ONE_Q30 / 2 : lim));
}

int32_t filter_drive_q24(uint16_t drive) {
    const int64_t a = (int64_t(drive) + 65536) * 256;
    const int64_t b = (a * a) >> 24;
    return int32_t((b * b) >> 24);
}

int32_t filter_stereo_offset(int32_t v) {
    const int64_t s = int64_t(v < 0 ? 0 : (v > 65535 ? 65535 : v)) - 32768;
    const int64_t cube = s * s * s / (int64_t(1) << 23);  // rounded toward zero
    return int32_t((cube * 0xef8836) >> 24);
}
