// The single-band compressor.
#include "compressor_single.h"

#include "dyn_level.h"
#include "fixed.h"
#include "synth/patch_read.h"

namespace {

// Below this the slope is minus the knob's fraction, so 32768 gives -0.5, a ratio of 2:1. From
// here up it is exactly -1, which holds the output at the threshold.
constexpr uint32_t LIMIT_RATIO_KNOB = 64302;  // from here up the ratio is infinite
constexpr uint32_t THRESHOLD_FLOOR_Q30 = 1074;  // keeps the threshold above -120 dB

int32_t abs32(int32_t v) { return v < 0 ? -v : v; }

// 20 log10(x^3 + 1074 / 2^30) with x = 1 - THRESH: 0 dB at 0, about -18.1 dB at 50%, -120 dB at 100%.
int32_t threshold_db(uint32_t knob) {
    const uint64_t x = ONE_Q30 - expand_q30(knob & 0xffff);
    const uint64_t cube = (((x * x) >> 30) * x) >> 30;
    const int32_t octaves = log2_q16(cube + THRESHOLD_FLOOR_Q30) - 30 * 65536;
    return int32_t((int64_t(octaves) * DB_PER_OCTAVE_Q16) >> 16);
}

int32_t clamp_unit(int64_t v) { return int32_t(v > ONE_Q24 ? ONE_Q24 : v < -ONE_Q24 ? -ONE_Q24 : v); }

}  // namespace

void single_comp_setup(SingleComp& c, const uint8_t* image, bool fresh) {
    if (fresh) {
        // The envelope is the smoothed overshoot above the threshold, so zero means no reduction.
        c.envelope_db = 0;
        c.dc[0] = c.dc[1] = DcTracker{};
    }
    c.threshold_db = threshold_db(patch_u16(image, OTT_THRESH));
    const uint32_t ratio = patch_u16(image, COMP_RATIO);
    c.slope = ratio >= LIMIT_RATIO_KNOB ? -ONE_Q16 : -int32_t(ratio);
    c.attack = one_pole_q24(dyn_time_ms_q16(patch_u16(image, COMP_ATTACK)) / 2);
    c.release = one_pole_q24(dyn_time_ms_q16(patch_u16(image, COMP_RELEASE)));
    const int64_t m = expand_24(patch_u16(image, COMP_MAKEUP));
    // The gain is 1 + 31 m^2: 8.75 at half the knob, about 19 dB, and 32 at full, about 30 dB.
    c.makeup = ONE_Q24 + int32_t((31 * ((m * m) >> 24)));
    dyn_mix_targets(c.mix, patch_u16(image, OTT_MIX));
    if (fresh) dyn_mix_jump(c.mix);
}

void single_comp_process(SingleComp& c, int32_t* left, int32_t* right, int32_t frames) {
    // The level and gain left by the last frame are what the meters show; with no frames they stay
    // at silence and 0 dB.
    c.level_db = DB_SILENCE_Q16;
    c.gain_db = 0;
    for (int32_t i = 0; i < frames; ++i) {
        // The louder channel drives one gain for both, so the stereo image does not shift.
        const int32_t a = right && abs32(right[i]) > abs32(left[i]) ? abs32(right[i]) : abs32(left[i]);
        c.level_db = level_db_q16(uint32_t(a));
        const int32_t over = c.level_db > c.threshold_db ? c.level_db - c.threshold_db : 0;
        // Attack applies while the overshoot grows, release while it shrinks. With a threshold of
        // -20 dB, a level of -8 dB and a slope of -0.5, the envelope settles at 12 dB and the gain
        // at -6 dB.
        const int32_t k = over > c.envelope_db ? c.attack : c.release;
        c.envelope_db += int32_t((int64_t(over - c.envelope_db) * k) >> 24);
        c.gain_db = int32_t((int64_t(c.envelope_db) * c.slope) >> 16);
        const int64_t g = (int64_t(gain_from_db_q24(c.gain_db)) * c.makeup) >> 24;
        for (int32_t ch = 0; ch < (right ? 2 : 1); ++ch) {
            int32_t& x = ch == 0 ? left[i] : right[i];
            // Only the compressed signal is held to full scale, after make-up; the dry part enters
            // the mix unclamped.
            const int32_t w = clamp_unit((x * g) >> 24);
            x = dc_track(c.dc[ch], dyn_mix_step(c.mix, x, w));
        }
    }
}
