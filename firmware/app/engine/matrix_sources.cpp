// The matrix's sources apart from the LFOs and chaos: the last note-on's NOTE, VELOCITY and RAND,
// the controllers with the smoothed bend, the macros, the envelopes and the MPE maxima.
#include "matrix_sources.h"

#include "fixed.h"
#include "synth/patch_read.h"

namespace {

// The seed must not be 0, because xorshift32 never leaves a zero state.
constexpr uint32_t kNoteSeed = 0x3c6ef372u;
constexpr int32_t kBendStepFloor = 32;
const int32_t kMacros[4] = {MACRO1, MACRO2, MACRO3, MACRO4};

// n of 0..127 as 0..1.0 (Q24).
int32_t of_127(int32_t n) { return (clamp_i32(n, 0, 127) << 24) / 127; }

int32_t env_q24(const Envelope& e) { return e.level_q30 >> 6; }

}  // namespace

void note_sources_init(NoteSources& n) {
    n.note_q24 = n.velocity_q24 = n.rand_q24 = 0;
    n.random = kNoteSeed;
}

void note_sources_on(NoteSources& n, int32_t note, int32_t velocity) {
    n.note_q24 = of_127(note);
    n.velocity_q24 = of_127(velocity);
    // The top 24 of the 32 random bits give a Q24 value from 0 to just below 1.0.
    n.rand_q24 = int32_t(xorshift32(&n.random) >> 8);
}

int32_t bend_step(int32_t smoothed, int32_t target) {
    const int32_t gap = target - smoothed;
    // Below a gap of 32 the integer division would yield 0 and the bend would stall short of its
    // target, so the target is taken outright. A gap of 3200 moves by 100, a gap of 32 by 1.
    if (gap < kBendStepFloor && gap > -kBendStepFloor) return target;
    return smoothed + gap / 32;
}

void snapshot_sources(const uint8_t* patch, const NoteSources& n, const ModTargets& t, int32_t bend,
                      int32_t src[MOD_SOURCE_VALUES]) {
    src[SRC_NONE] = 0;
    src[SRC_NOTE] = n.note_q24;
    src[SRC_RAND] = n.rand_q24;
    src[SRC_VELOCITY] = n.velocity_q24;
    src[SRC_MOD_WHEEL] = int32_t(expand_24(t.controllers[0]));
    src[SRC_AFTERTOUCH] = int32_t(expand_24(t.controllers[1]));
    // The centre lands on 0.5: bend -32768 gives 0, and 32767 gives 256 short of 1.0.
    src[SRC_BEND] = ONE_Q24 / 2 + bend * 256;
    for (int32_t k = 0; k < 4; ++k) src[SRC_MACRO1 + k] = int32_t(expand_24(patch_u16(patch, kMacros[k])));
    src[SRC_ENV2] = env_q24(*t.env2);
    src[SRC_ENV3] = env_q24(*t.env3);
    const Voice* newest = nullptr;
    int32_t y = 0, z = 0;
    for (int32_t i = 0; i < VOICE_COUNT; ++i) {
        const Voice& v = t.voices[i];
        if (!voice_sounding(v)) continue;
        // The highest age marks the newest voice, and its ENV1 stands for all voices as a source.
        // The MPE values are maxima over the sounding voices; with none sounding all three are 0.
        if (!newest || v.age > newest->age) newest = &v;
        if (v.mpe_y_q24 > y) y = v.mpe_y_q24;
        if (v.mpe_pressure_q24 > z) z = v.mpe_pressure_q24;
    }
    src[SRC_ENV1] = newest ? env_q24(newest->env1) : 0;
    src[SRC_MPE_Y] = y;
    src[SRC_MPE_Z] = z;
}
