// The synthesizer-wide modulation sources the voices do not own: the four LFOs and two chaos
// sources. Until the matrix reads them, free-running LFOs only keep time.
#include "modulation.h"

#include "lfo/chaos.h"
#include "lfo/lfo.h"

namespace {

constexpr int32_t kLfos = 4;
constexpr uint8_t kModeFree = 0;

struct Sources {
    LfoState lfo[kLfos];
    ChaosState chaos[2];
};

Sources g_sources;

}  // namespace

void modulation_init() {
    for (int32_t k = 0; k < kLfos; ++k) lfo_init(g_sources.lfo[k], k);
    chaos_init(g_sources.chaos[0], 0);
    chaos_init(g_sources.chaos[1], 1);
}

void modulation_note_reset(const uint8_t* patch) {
    for (int32_t k = 0; k < kLfos; ++k)
        if (lfo_params_from_patch(patch, k).mode != kModeFree) lfo_reset(g_sources.lfo[k]);
}

void modulation_advance_block(const uint8_t* patch, int32_t frames, uint64_t tempo_rate_q33) {
    for (int32_t k = 0; k < kLfos; ++k) {
        LfoParams p = lfo_params_from_patch(patch, k);
        if (p.mode != kModeFree) continue;
        lfo_advance_free(g_sources.lfo[k], lfo_increment(p.rate, p.sync != 0, tempo_rate_q33), frames);
    }
}
