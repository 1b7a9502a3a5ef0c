// The effects' common wet/dry law and the glide of its two gains.
#pragma once

#include <stdint.h>

// Dry and wet gains (Q30, applied as (dry x + wet y) >> 28, so a level of one half is unity):
// the targets of the last set-up and, per channel, the values gliding toward them.
struct FxMix {
    int32_t dry_target_q30;
    int32_t wet_target_q30;
    int32_t dry_q30[2];
    int32_t wet_q30[2];
};

// The gains for MIX `mix` and level `level` (knobs; the effects pass 32,768) and the wet scale
// (Q30): w = (1 - cos(pi mix)) / 2, dry = (1 - w^2) level^2, wet = scale w level^2. A fresh
// set-up jumps to them; otherwise the channels glide.
void fx_mix_gains(FxMix& m, uint32_t mix, uint32_t level, int32_t wet_scale_q30, bool fresh);

// One output sample of channel c (0 left, 1 right) from its dry and wet samples (Q24); the
// channel's gains first move 1/256 of the way to their targets.
inline int32_t fx_mix_sample(FxMix& m, int32_t c, int32_t dry, int32_t wet) {
    m.dry_q30[c] += (m.dry_target_q30 - m.dry_q30[c]) >> 8;
    m.wet_q30[c] += (m.wet_target_q30 - m.wet_q30[c]) >> 8;
    const int64_t y = (int64_t(m.dry_q30[c]) * dry + int64_t(m.wet_q30[c]) * wet) >> 28;
    return y > INT32_MAX ? INT32_MAX : y < INT32_MIN ? INT32_MIN : int32_t(y);
}
