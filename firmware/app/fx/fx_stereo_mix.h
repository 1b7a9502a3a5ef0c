// The wet/dry law for the effects that always run in stereo: one gliding pair of gains per
// channel.
#pragma once

#include <stdint.h>

#include "fx_mix.h"

struct FxStereoMix {
    FxMix channel[2];
};

// Both channels' targets from MIX, the level and the wet scale (Q30); a fresh set-up jumps.
inline void fx_stereo_mix_gains(FxStereoMix& m, uint32_t mix, uint32_t level, int32_t wet_scale_q30, bool fresh) {
    for (FxMix& c : m.channel) {
        fx_mix_gains(c, mix, level, wet_scale_q30);
        if (fresh) fx_mix_jump(c);
    }
}

// One output sample of channel c (0 left, 1 right) from its dry and wet samples; then that
// channel's gains glide one step.
inline int32_t fx_stereo_mix_sample(FxStereoMix& m, int32_t c, int32_t dry, int32_t wet) {
    const int32_t y = fx_mix_apply(m.channel[c], dry, wet);
    fx_mix_glide(m.channel[c]);
    return y;
}
