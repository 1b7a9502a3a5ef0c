// The output stage: master gain, DC blocker and soft clip per side, then the conversion to floats.
#pragma once

#include <stdint.h>

struct DcBlocker {
    int32_t x_prev;
    int64_t y_prev;  // within +-0x7fffffff; kept wide so the feedback multiply takes it as it is
};

struct OutputStage {
    DcBlocker dc[2];
};

void output_stage_reset(OutputStage& s);
// The soft clip alone: slope 1 up to 0.75 full scale, then approaching 1.0.
int32_t soft_clip_q24(int32_t y);

constexpr int64_t DC_COEFFICIENT_Q30 = 0x3ffb5549;  // 0.99972: corner near 2 Hz
constexpr int32_t CLIP_KNEE_Q24 = 0xc00000;         // 0.75

// v limited to +-0x7fffffff; values in range take one compare (the render's sums nearly always are).
inline int64_t saturate_wide(int64_t v) {
    if (__builtin_expect(uint64_t(v + 0x7fffffff) <= 0xfffffffeu, 1)) return v;
    return v > 0 ? 0x7fffffff : -0x7fffffff;
}
inline int32_t saturate32(int64_t v) { return int32_t(saturate_wide(v)); }

// One side's sample of the rack's output (Q24) through gain (master gain as the rack block
// carries it), DC blocker and soft clip; Q24 out. Inline: it runs for every output sample. The
// blocker's feedback is a chain from sample to sample, so the rare cases (saturation, the clip)
// are branches off that chain.
inline int32_t output_sample(DcBlocker& dc, int32_t sample, int64_t gain) {
    const int32_t x = saturate32(int64_t(sample) * gain >> 28);
    // The feedback rounds towards zero: a negative product gets 2^30 - 1 added before the shift.
    const int64_t product = dc.y_prev * DC_COEFFICIENT_Q30;
    const int64_t feedback = (product + ((dc.y_prev >> 63) & 0x3fffffff)) >> 30;
    const int64_t sum = int64_t(x) - dc.x_prev + feedback;
    dc.x_prev = x;
    dc.y_prev = saturate_wide(sum);
    const int32_t y = int32_t(dc.y_prev);
    return __builtin_expect(uint32_t(y + CLIP_KNEE_Q24) <= uint32_t(2 * CLIP_KNEE_Q24), 1) ? y : soft_clip_q24(y);
}
// Master gain from the master volume (Q30) and the LEVEL knob.
int64_t master_gain(int32_t volume_q30, uint32_t level_knob);
