// The picture of an LFO's shape as the edit patch sets it.
#include "live_lfo_wave.h"

#include "bytes.h"
#include "lfo/lfo.h"
#include "synth/edit_state.h"

namespace {

// Samples one cycle of an LFO's shape into a single static buffer, so each call overwrites the
// picture the previous call returned.
uint16_t g_wave[LFO_WAVE_POINTS];

}  // namespace

const uint16_t* lfo_wave(int32_t k, int32_t n) {
    const int32_t points = clamp_i32(n, 0, LFO_WAVE_POINTS);
    if (uint32_t(k) >= uint32_t(LFO_COUNT)) {
        for (int32_t i = 0; i < points; ++i) g_wave[i] = 0;
        return g_wave;
    }
    const LfoParams p = lfo_params_from_patch(edit().image, k);
    for (int32_t i = 0; i < points; ++i) {
        // With 4 points, i = 1 gives 0x40000000, a quarter cycle; zero points never reach this
        // division.
        const uint32_t phase = uint32_t((uint64_t(i) << 32) / uint32_t(points));
        g_wave[i] = uint16_t(clamp_i32(lfo_shape_q24(p, phase, p.skew) >> 8, 0, 65535));
    }
    return g_wave;
}
