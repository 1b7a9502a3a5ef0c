// Set-up of the state-variable family: coefficients from the filter parameters, with a cache of
// the resonance-dependent part, and the copy and reset of a channel's state.
#include "svf.h"

#include "bytes.h"
#include "fixed.h"
#include "svf_types.h"

namespace {

constexpr int32_t kQuarter = ONE_Q30 / 4;  // the input gain that passes the input at unity

// The input gain of a type: the single types but the notches scale the input by 1 / (1 + 4R) at
// FAT 0 and keep unity at full FAT (FAT compensates the loss of level that resonance brings):
// (1 - F) / (16 (R + 0.25)) + F / 4 in Q30. Every other type feeds its input at unity.
int32_t input_gain(uint8_t type, uint16_t resonance, uint16_t fat) {
    if (!svf_fat_compensates(type)) return kQuarter;
    const uint32_t r = expand_q30(resonance);
    const uint32_t f = expand_q30(fat);
    const uint64_t scaled = uint64_t(ONE_Q30 - f) << 26;
    return int32_t(udiv64(scaled, r + kQuarter) + (f >> 2));
}

void set_morph_targets(SvfState& s, uint16_t fat) {
    const int32_t f = int32_t(expand_q30(fat));
    if (f < ONE_Q30 / 2) {
        s.target[0] = ONE_Q30 - 2 * f;
        s.target[1] = 2 * f;
        s.target[2] = 0;
    } else {
        s.target[0] = 0;
        s.target[1] = 2 * (ONE_Q30 - f);
        s.target[2] = 2 * f - ONE_Q30;
    }
    if (!s.reset_pending) return;
    for (int32_t k = 0; k < 3; ++k) s.weight[k] = s.target[k];
    s.reset_pending = false;
}

// The second stage of the duals: FAT's own note 128 x fat / 65536 (no stretch). The notch
// stages of "L+N", "H+N", "B+N" and "P+N" keep the widest damping whatever the resonance.
void set_dual_stage(SvfState& s, uint16_t fat) {
    s.g2 = svf_g(cutoff_pitch(int32_t(expand_24(fat))));
    s.g2_half = s.g2 >> 1;
    const int32_t lim2 = svf_limit(s.g2);
    s.d2 = svf_dual_notch_wide(s.type) ? lim2 : (s.damping < lim2 ? s.damping : lim2);
}

bool same_params(const FilterParams& a, const FilterParams& b) {
    return a.cutoff == b.cutoff && a.drive == b.drive && a.mix == b.mix;
}

}  // namespace

void svf_setup(SvfState& s, const FilterParams& p) {
    const bool same_shape = s.valid && p.type == s.params.type && p.resonance == s.params.resonance && p.fat == s.params.fat;
    if (same_shape && same_params(p, s.params)) return;
    s.params = p;
    s.valid = true;
    const uint8_t type = filter_is_svf(p.type) ? p.type : uint8_t(FT_LP12);
    if (type != s.type) s.reset_pending = true;
    s.type = type;
    s.g1 = svf_g(cutoff_pitch(cutoff_stretch(p.cutoff)));
    s.g1_half = s.g1 >> 1;
    const int32_t lim1 = svf_limit(s.g1);
    if (!same_shape) {
        s.damping = svf_damp(p.resonance);
        s.input_gain = input_gain(type, p.resonance, p.fat);
    }
    s.d1 = s.damping < lim1 ? s.damping : lim1;
    if (svf_has_24db(type)) {
        s.g2 = s.g1;
        s.g2_half = s.g1_half;
        const int32_t d2 = ((int32_t(int64_t(s.d1) * s.d1 >> 28)) >> 2) + kQuarter;
        s.d2 = d2 < lim1 ? d2 : lim1;
    }
    if (type >= FT_DUAL_FIRST && type <= FT_DUAL_LAST) set_dual_stage(s, p.fat);
    if (type >= FT_MORPH_FIRST) set_morph_targets(s, p.fat);
    s.drive = filter_drive_q24(p.drive);
    s.wet = int32_t(expand_q30(p.mix));
    s.dry = ONE_Q30 - s.wet;
}

void svf_copy(SvfState& to, const SvfState& from) {
    to.g1 = from.g1;
    to.g1_half = from.g1_half;
    to.g2 = from.g2;
    to.g2_half = from.g2_half;
    to.d1 = from.d1;
    to.d2 = from.d2;
    to.input_gain = from.input_gain;
    to.drive = from.drive;
    to.dry = from.dry;
    to.wet = from.wet;
    for (int32_t k = 0; k < 3; ++k) {
        to.weight[k] = from.weight[k];
        to.target[k] = from.target[k];
    }
    to.type = from.type;
    to.valid = false;
}

void svf_reset(SvfState& s) {
    fill_bytes(reinterpret_cast<uint8_t*>(s.stage), 0, int32_t(sizeof s.stage));
    s.reset_pending = true;
    s.valid = false;
}
