// The effects' common wet/dry law.
#include "fx_mix.h"

#include "fixed.h"

int32_t fx_mix_share_q30(uint32_t mix) {
    // cos(pi mix) is the sine table a quarter cycle on: index (mix + 32768) / 128, 7-bit fraction.
    const uint32_t at = (mix & 0xffff) + 32768;
    const int32_t a = sine_table[at >> 7];
    const int32_t b = sine_table[(at >> 7) + 1];
    const int32_t cosine_q15 = a + (((b - a) * int32_t(at & 127)) >> 7);
    return (ONE_Q15 - cosine_q15) << 14;
}

void fx_mix_gains(FxMix& m, uint32_t mix, uint32_t level, int32_t wet_scale_q30) {
    const int64_t w = fx_mix_share_q30(mix);
    const int64_t level2 = (int64_t(level & 0xffff) * (level & 0xffff)) >> 2;  // Q30
    const int64_t w2 = (w * w) >> 30;
    m.dry_target = int32_t(((ONE_Q30 - w2) * level2) >> 30);
    m.wet_target = int32_t((((w * level2) >> 30) * wet_scale_q30) >> 30);
}
