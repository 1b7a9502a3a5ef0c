// The output stage: master gain, DC blocker and soft clip per side, then the conversion to floats.
#include "output_stage.h"

#include "fixed.h"

namespace {

constexpr int32_t kClipHalf = 0x800000;  // 0.5 in Q24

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
    if (a <= CLIP_KNEE_Q24) return y;
    int32_t out = CLIP_KNEE_Q24 + int32_t(div_q30(uint32_t(a - CLIP_KNEE_Q24), uint32_t(a - kClipHalf)) >> 8);
    return y < 0 ? -out : out;
}
