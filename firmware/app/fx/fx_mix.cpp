// The effects' common wet/dry law and the glide of its two gains.
#include "fx_mix.h"

#include "fixed.h"

namespace {

// w = (1 - cos(pi mix)) / 2 in Q30: the sine table from a quarter cycle on, at index
// (mix + 32768) / 128, interpolated over the low 7 bits; its 32,767 stands for 1.0.
uint32_t wet_share_q30(uint32_t mix) {
    const uint32_t at = mix + 32768;
    const int32_t a = sine_table[at >> 7], b = sine_table[(at >> 7) + 1];
    const int32_t s = a + (((b - a) * int32_t(at & 127)) >> 7);
    return uint32_t(udiv64(uint64_t(32767 - s) << 30, 2 * 32767));
}

}  // namespace

void fx_mix_gains(FxMix& m, uint32_t mix, uint32_t level, int32_t wet_scale_q30, bool fresh) {
    const uint64_t w = wet_share_q30(mix > 65535 ? 65535 : mix);
    const uint64_t l = uint64_t(level > 65535 ? 65535 : level) << 14;
    const uint64_t l2 = (l * l) >> 30;
    m.dry_target_q30 = int32_t(((uint64_t(ONE_Q30) - ((w * w) >> 30)) * l2) >> 30);
    m.wet_target_q30 = int32_t(((((uint64_t(uint32_t(wet_scale_q30)) * w) >> 30)) * l2) >> 30);
    if (!fresh) return;
    for (int32_t c = 0; c < 2; ++c) {
        m.dry_q30[c] = m.dry_target_q30;
        m.wet_q30[c] = m.wet_target_q30;
    }
}
