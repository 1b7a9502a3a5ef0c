// The effects' common wet/dry law: equal-power gains that glide toward their targets.
#pragma once

#include <stdint.h>

// Dry and wet gains in Q30, applied as (dry x + wet y) >> 28, so a level of 50% is unity.
struct FxMix {
    int32_t dry, wet;                // the gains in use
    int32_t dry_target, wet_target;  // what they glide to
};

// The equal-power share of a mix knob, w = (1 - cos(pi mix)) / 2, in Q30.
int32_t fx_mix_share_q30(uint32_t mix);

// Sets the targets for a mix knob, a level knob (the effects pass 32768) and a Q30 wet scale:
// w = (1 - cos(pi mix)) / 2, dry = (1 - w^2) level^2, wet = scale w level^2.
void fx_mix_gains(FxMix& m, uint32_t mix, uint32_t level, int32_t wet_scale_q30);

// Makes the gains take their targets at once (a fresh set-up).
inline void fx_mix_jump(FxMix& m) {
    m.dry = m.dry_target;
    m.wet = m.wet_target;
}

// One step of the glide, 1/256 of the way, per sample and channel.
inline void fx_mix_glide(FxMix& m) {
    m.dry += (m.dry_target - m.dry) >> 8;
    m.wet += (m.wet_target - m.wet) >> 8;
}

inline int32_t fx_mix_apply(const FxMix& m, int32_t dry, int32_t wet) {
    return int32_t((int64_t(dry) * m.dry + int64_t(wet) * m.wet) >> 28);
}
