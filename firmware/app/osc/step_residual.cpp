// Band-limited step residuals of the six table levels and their per-entry cubic segments.
#include "osc/step_residual.h"

constexpr int16_t kStepResidual[FRAME_BYTES] = {
#include "osc/step_residuals.inc"
};

namespace {

// Entry j of a level as the band-limited step: the residual plus the plain step, which is 0 at
// the jump and 1/2 - j/n after it.
constexpr int32_t step_sample(int32_t level, int32_t j) {
    const int32_t n = kLevelLength[level];
    j &= n - 1;
    const int32_t plain = j == 0 ? 0 : 16384 - ((32768 * j) >> kLevelBits[level]);
    return kStepResidual[kLevelStart[level] + j] + plain;
}

constexpr StepCubicTable build_cubics() {
    StepCubicTable t{};
    for (int32_t level = 0; level < TABLE_LEVELS; ++level) {
        for (int32_t i = 0; i < kLevelLength[level]; ++i) {
            const int32_t tm1 = step_sample(level, i - 1), t0 = step_sample(level, i);
            const int32_t t1 = step_sample(level, i + 1), t2 = step_sample(level, i + 2);
            t.e[kLevelStart[level] + i] = catmull_rom(tm1, t0, t1, t2);
        }
    }
    return t;
}

}  // namespace

constexpr StepCubicTable kStepCubics = build_cubics();
