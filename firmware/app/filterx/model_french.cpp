// "FRENCH LP": a saturating state-variable low-pass fed twice per sample, with feedback through
// two short delay lines (tuned to fractions of the cutoff period) that are low-passed and freed
// of their slow average.
#include "fixed.h"
#include "model_filter.h"
#include "model_coeffs.h"
#include "model_math.h"
#include "model_types.h"

namespace {

constexpr int32_t LINE_MASK = FRENCH_LINE - 1;
constexpr int32_t PITCH_MOST = -0x1baffbb;    // about 0.301 fs
constexpr int32_t FEEDBACK_LEAST = 0xccccccd;  // 0.2 (Q30)
constexpr int32_t DELAY1_SHARE = 0x674ab;      // 0.4035 of the period (Q20)
constexpr int32_t DELAY2_SHARE = 0x51ed7;      // 0.32 of the period (Q20)
constexpr int32_t AVERAGE_RATE = ONE_Q30 / 100;

// The voice filter's two channels each own their lines' buffer.
int16_t voice_lines[2][FRENCH_BUFFER];

int32_t delay_of(uint32_t period, int32_t share) {
    const int64_t d = (int64_t(period) * share + (1 << 19)) >> 20;
    return int32_t(d < 1 ? 1 : (d > LINE_MASK ? LINE_MASK : d));
}

// The low-pass (coefficient g, Q30) of a line's output less the low-pass's slow average.
inline int32_t smooth(SlowAverageRun& r, int32_t v, int32_t g) {
    r.low += mul_q30(v - r.low, g);
    r.average += mul_q30(r.low - r.average, AVERAGE_RATE);
    return r.low - r.average;
}

}  // namespace

int16_t* french_buffer(const ModelFilterState& s) {
    if (s.channel == MODEL_LEFT || s.channel == MODEL_RIGHT) return voice_lines[s.channel];
    return s.memory_length >= FRENCH_BUFFER ? s.memory : nullptr;
}

void french_setup(ModelFilterState& s, const FilterParams& p) {
    FrenchCoeffs& c = s.coef.french;
    int32_t pitch = cutoff_pitch(cutoff_stretch(p.cutoff));
    if (pitch > PITCH_MOST) pitch = PITCH_MOST;
    c.core = svf24_coeffs(pitch, p.resonance);
    const int32_t fat = int32_t(expand_q30(p.fat));
    c.feedback = fat > FEEDBACK_LEAST ? fat : FEEDBACK_LEAST;
    const int32_t ratio = pitch_ratio_q30(pitch);
    const uint32_t period = uint32_t(ONE_Q30) / uint32_t(ratio < 1 ? 1 : ratio) + 1;
    c.delay1 = delay_of(period, DELAY1_SHARE);
    c.delay2 = delay_of(period, DELAY2_SHARE);
    s.wet >>= 2;
}

void french_process(ModelFilterState& s, int32_t* x, int32_t n) {
    int16_t* const line1 = french_buffer(s);
    if (!line1) return;  // no buffer: the samples pass unchanged
    int16_t* const line2 = line1 + FRENCH_LINE;
    const FrenchCoeffs c = s.coef.french;
    FrenchRun r = s.run.french;
    const int32_t dry = s.dry, wet = s.wet, drive = s.drive;
    for (int32_t i = 0; i < n; ++i) {
        r.write = (r.write + 1) & LINE_MASK;
        const int32_t u = filter_shape(x[i], drive);
        const int32_t in = filter_shape(u + mul_q30(r.feedback, c.feedback), drive);
        svf24_pass(r.core, in, c.core);
        const int32_t first = r.core.low;
        svf24_pass(r.core, in, c.core);
        const int32_t low = half_band(r.core.tap, first, r.core.low);
        r.core.tap = r.core.low;
        line1[r.write] = saturate16(filter_shape(low, ONE_Q24) >> 9);
        const int32_t out1 = smooth(r.line1, line1[(r.write - c.delay1) & LINE_MASK] * 512, c.core.g);
        line2[r.write] = saturate16(out1 >> 9);
        r.feedback = smooth(r.line2, line2[(r.write - c.delay2) & LINE_MASK] * 512, c.core.g);
        x[i] = clamp_to((int64_t(low) * wet) >> 30, ONE_Q24) + mul_q30(dry, u);
    }
    s.run.french = r;
}
