// What both families of the voice filter share: the type numbers, the set-up record, the cutoff
// scale, the state-variable coefficient laws, drive and the input shaper.
#pragma once

#include <stdint.h>

constexpr int32_t FILTER_TYPES = 76;

// FILTER_MODE values the code names (the full list of names is the parameter's choice list).
enum FilterType : uint8_t {
    FT_LP6 = 0, FT_LP12 = 1, FT_LP24 = 2, FT_MG_LOW6 = 3, FT_MG_LOW24 = 6, FT_MG_LADDER = 7,
    FT_MG_DIRTY = 8, FT_ACID_LADDER = 9, FT_FRENCH_LP = 10, FT_HP6 = 11, FT_HP12 = 12, FT_HP24 = 13,
    FT_BP12 = 14, FT_BP24 = 15, FT_PEAK12 = 16, FT_PEAK24 = 17, FT_NOTCH12 = 18, FT_NOTCH24 = 19,
    FT_BANDREJECT = 20, FT_ALLPASSES = 21, FT_REVERB = 22, FT_COMB_FIRST = 23, FT_FLANGE_FIRST = 31,
    FT_FLANGE_LAST = 38, FT_PHASE_FIRST = 39, FT_PHASE_LAST = 52, FT_FLG_PHS_PLUS = 53,
    FT_FLG_PHS_MINUS = 54, FT_LH6 = 55, FT_DUAL_FIRST = 55, FT_DUAL_LAST = 67, FT_MORPH_FIRST = 68,
    FT_MORPH_LAST = 75,
};

// The state-variable family: 1, 2, 12..19 and 55..75; every other type is modelled.
bool filter_is_svf(int32_t type);
// The types that borrow delay memory from the effects pool: 21..38, 53 and 54.
bool filter_uses_memory(int32_t type);

// The record handed to a set-up.
struct FilterParams {
    uint8_t type;
    int32_t cutoff;  // cutoff units; may lie outside 0..2^24 before the set-up clamps it
    uint16_t resonance, drive, fat, mix;
};

// The cutoff stretched by 1.06875: c' = c x 0x111999a >> 24, for c clamped to 0..2^24.
int32_t cutoff_stretch(int32_t cutoff);
// log2(f / fs) in Q24 of a stretched cutoff c', at most -1.0 (f <= fs / 2).
int32_t cutoff_pitch(int32_t stretched);
// 2 sin(pi f / (2 fs)) in Q30 of a pitch p (Q24, already limited).
int32_t svf_g(int32_t pitch_q24);
// (1 - sqrt(sqrt(R))) / 2 in Q30 of a resonance knob: 0.5 at 0, 0 at 65535.
int32_t svf_damp(uint16_t resonance);
// 0.5 / g - g / 8 clamped to 0..0.5 (Q30): the largest damping g stays stable with.
int32_t svf_limit(int32_t g_q30);
// (1 + knob / 65536)^4 in Q24: 1.0 to just under 16.0.
int32_t filter_drive_q24(uint16_t drive);

// The input shaper: v = clamp(x drive, +-1.5), v - 4 v^3 / 27 (Q24 in and out, drive Q24).
inline int32_t filter_shape(int32_t x, int32_t drive_q24) {
    int64_t v = (int64_t(x) * drive_q24) >> 24;
    v = v > 0x1800000 ? 0x1800000 : (v < -0x1800000 ? -0x1800000 : v);
    const int64_t cube = (v * ((v * v) >> 24)) >> 24;
    return int32_t(v - ((cube * 0x97b425e) >> 30));
}

// The stereo offset of a FILTER_STEREO value v (knob plus modulation, clamped to 0..65535), in
// cutoff units: the left cutoff is lowered and the right raised by it. The cube of v - 32768
// makes the middle of the knob fine; the ends are about 32 semitones each way.
int32_t filter_stereo_offset(int32_t v);
