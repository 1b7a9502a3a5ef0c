// The dynamics' wet/dry mix: linear in the MIX knob, gliding toward its targets at every
// channel sample.
#pragma once

#include <stdint.h>

#include "fixed.h"

struct DynMix {
    int32_t wet, dry;                // Q28 gains in use
    int32_t wet_target, dry_target;
};

// Full scale U = 2^28 + 8193: wet = k30(mix) U, dry = (1 - k30(mix)) U.
inline void dyn_mix_targets(DynMix& m, uint32_t mix) {
    constexpr int64_t FULL = 268443649;
    const int64_t k = expand_q30(mix & 0xffff);
    m.wet_target = int32_t((k * FULL) >> 30);
    m.dry_target = int32_t(((ONE_Q30 - k) * FULL) >> 30);
}

inline void dyn_mix_jump(DynMix& m) {
    m.wet = m.wet_target;
    m.dry = m.dry_target;
}

// One channel sample: glide 1/256 of the way, then (wet y + dry x) >> 28.
inline int32_t dyn_mix_step(DynMix& m, int32_t dry, int32_t wet) {
    m.wet += (m.wet_target - m.wet) >> 8;
    m.dry += (m.dry_target - m.dry) >> 8;
    return int32_t((int64_t(m.wet) * wet + int64_t(m.dry) * dry) >> 28);
}
