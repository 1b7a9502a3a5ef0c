// The delay-line layout of the borrowed memory: twelve lines packed from the start for
// "ALLPASSES" and "REVERB", and the longest delay of the comb types, which use all of it.
#include "fixed.h"
#include "model_state.h"
#include "model_types.h"

namespace {
constexpr int32_t LAYOUT_MIN = 64;
constexpr int32_t COMB_MIN = 9;
constexpr int32_t COMB_MOST = 32767;
// Each line's size relative to the base (Q16) and their sum.
constexpr int32_t LINE_SHARE[MODEL_DELAY_LINES] = {0xcf53, 0xdcb4, 0xed3c, 0xfbea, 0x1082c, 0x114fe,
                                                   0x12141, 0x12c67, 0x674b, 0x51ed, 0x3f5a, 0x29cd};
constexpr int32_t SHARE_SUM = 0x9224e;
}  // namespace

int32_t line_share(int32_t line) { return LINE_SHARE[line]; }

void delay_layout(DelayLayout& layout, int32_t length) {
    layout = DelayLayout{};
    if (length >= COMB_MIN) layout.comb_longest = length - 4 < COMB_MOST ? length - 4 : COMB_MOST;
    if (length < LAYOUT_MIN) return;
    const uint64_t base = udiv64(uint64_t(length - 24) << 32, SHARE_SUM);
    int32_t start = 0;
    for (int32_t i = 0; i < MODEL_DELAY_LINES; ++i) {
        DelayLine& line = layout.line[i];
        line.start = start;
        line.size = int32_t((base * uint64_t(LINE_SHARE[i])) >> 32) + 2;
        start += line.size;
    }
}
