// The output stage: master gain, DC blocker and soft clip per side, then the conversion to floats.
#include "output_stage.h"

#include "fixed.h"

namespace {

constexpr int64_t kDcCoefficient = 0x3ffb5549;  // 0.99972 in Q30: corner near 2 Hz
constexpr int32_t kClipKnee = 0xc00000;         // 0.75 in Q24
constexpr int32_t kClipHalf = 0x800000;

int32_t saturate32(int64_t v) {
    return v > 0x7fffffff ? 0x7fffffff : v < -0x7fffffff ? -0x7fffffff : int32_t(v);
}

}  // namespace

void output_stage_reset(OutputStage& s) {
    s.dc[0] = {0, 0};
    s.dc[1] = {0, 0};
}

int64_t master_gain(int32_t volume_q30, uint32_t level_knob) {
    int64_t level = int64_t(level_knob) * level_knob >> 2;
    return ((int64_t(volume_q30) * level) >> 30) * 0x34fb8 >> 16;
}

int32_t soft_clip_q24(int32_t y) {
    int64_t a = y < 0 ? -int64_t(y) : y;
    if (a > (int64_t(1) << 30)) a = int64_t(1) << 30;
    if (a <= kClipKnee) return y;
    int32_t out = kClipKnee + int32_t(div_q30(uint32_t(a - kClipKnee), uint32_t(a - kClipHalf)) >> 8);
    return y < 0 ? -out : out;
}

int32_t output_sample(DcBlocker& dc, int32_t sample, int64_t gain) {
    int32_t x = saturate32(int64_t(sample) * gain >> 28);
    int64_t y_prev = dc.y_prev;
    int64_t feedback = y_prev >= 0 ? (y_prev * kDcCoefficient) >> 30 : -((-y_prev * kDcCoefficient) >> 30);
    int32_t y = saturate32(int64_t(x) - dc.x_prev + feedback);
    dc.x_prev = x;
    dc.y_prev = y;
    return soft_clip_q24(y);
}
