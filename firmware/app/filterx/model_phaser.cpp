// The phaser types: a tone filter, then 2 to 8 first-order allpasses at the cutoff with the last
// stage's output fed back to the first.
#include "fixed.h"
#include "model_filter.h"
#include "model_coeffs.h"
#include "model_math.h"
#include "model_tone.h"
#include "model_types.h"

namespace {
// Drives a chain of allpasses whose last output returns to its input one sample later.
// phaser_setup decodes the type number into stage count, tone filter and sign, and replaces the
// common dry and wet; phaser_process relies on that stage count to find the feedback tap.
constexpr int32_t FEED_LIMIT = 0xd55555;  // 5/6 (Q24)
constexpr int32_t FIRST_TONED = FT_PHASE_FIRST + 8;  // "PHS48 L6+"
}  // namespace

void phaser_setup(ModelFilterState& s, const FilterParams& p) {
    PhaserCoeffs& c = s.coef.phaser;
    // Types come in pairs that differ in sign; an even number inverts both feedback and wet.
    const bool negative = (p.type & 1) == 0;
    const int32_t stretched = cutoff_stretch(p.cutoff);
    const int32_t pitch = cutoff_pitch(stretched);
    const int32_t res = int32_t(expand_24(p.resonance));
    static const uint8_t TONED[3] = {TONE_L6, TONE_H6, TONE_LOW_ONLY};
    if (p.type < FIRST_TONED) {
        // Offsets 0 and 1 give 2 stages, 2 and 3 give 4, up to 8 for 6 and 7.
        c.stages = uint8_t(2 + 2 * ((p.type - FT_PHASE_FIRST) >> 1));
        c.tone = tone_coeffs(TONE_NONE, stretched, p.fat);
    } else {
        c.stages = MODEL_ALLPASS_STAGES;
        c.tone = tone_coeffs(TONED[(p.type - FIRST_TONED) >> 1], stretched, p.fat);
    }
    c.allpass = allpass_coeff(pitch);
    c.feedback = negative ? -res : res;
    // Must precede the next line, as it needs the wet before halving and sign change.
    s.dry = resonant_dry(s.wet, res);
    s.wet = negative ? -(s.wet >> 1) : s.wet >> 1;
}

void phaser_process(ModelFilterState& s, int32_t* x, int32_t n) {
    const PhaserCoeffs& c = s.coef.phaser;
    PhaserRun& r = s.run.phaser;
    const int32_t dry = s.dry, wet = s.wet, drive = s.drive, last = c.stages - 1;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t u = filter_shape(x[i], drive);
        // The clamp bounds the sum entering the chain, however strong the feedback.
        int32_t v = clamp_to(int64_t(tone(r.tone, c.tone, u)) + mul_q24(r.allpass[last].y, c.feedback), FEED_LIMIT);
        for (int32_t k = 0; k <= last; ++k) v = allpass(r.allpass[k], v, c.allpass);
        x[i] = mix(dry, u, wet, v);
    }
}
