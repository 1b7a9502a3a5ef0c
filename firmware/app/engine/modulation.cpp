// The synthesizer-wide modulation sources the voices do not own: the four LFOs and two chaos
// sources. Until the matrix reads them, free-running LFOs only keep time.
#include "modulation.h"

#include "filterx/filter_common.h"
#include "lfo/chaos.h"
#include "lfo/lfo.h"
#include "synth/patch_read.h"
#include "synth/synth.h"

namespace {

constexpr int32_t kLfos = 4;
constexpr uint8_t kModeFree = 0;

struct Sources {
    LfoState lfo[kLfos];
    ChaosState chaos[2];
};

Sources g_sources;

FilterFrame filter_frame_from_patch(const uint8_t* patch, bool filter_stereo) {
    FilterFrame f{};
    f.cutoff = int32_t(patch_u32(patch, CUTOFF));
    f.resonance = int32_t(patch_u16(patch, RES));
    f.drive = int32_t(patch_u16(patch, DRIVE));
    f.fat = int32_t(patch_u16(patch, FAT));
    f.mix = int32_t(patch_u16(patch, FILTER_MIX));
    f.stereo_offset = filter_stereo ? filter_stereo_offset(int32_t(patch_u16(patch, FILTER_STEREO))) : 0;
    return f;
}

void advance_env2(Envelope& env2, int32_t frames) {
    if (env_constant_for(env2) >= uint32_t(frames)) env_skip(env2, uint32_t(frames));
    else
        for (int32_t i = 0; i < frames; ++i) env_step(env2);
}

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

void modulation_fill_block(const uint8_t* patch, int32_t frames, bool filter_stereo, Envelope& env2, ModBlock& out) {
    out.amp_modulated = false;
    out.filter_stereo = filter_stereo;
    out.sub_blocks = (frames + SUB_BLOCK - 1) / SUB_BLOCK;
    for (int32_t j = 0; j < out.sub_blocks; ++j) {
        ModSubBlock& sb = out.sub[j];
        osc_frame_input_from_patch(sb.osc, patch);
        sb.filter = filter_frame_from_patch(patch, filter_stereo);
        sb.filter.env2_q30 = env2.level_q30;
        sb.amp_q16 = ONE_Q16;
        advance_env2(env2, frames - j * SUB_BLOCK < SUB_BLOCK ? frames - j * SUB_BLOCK : SUB_BLOCK);
    }
}

uint8_t modulation_lfos_in_use() { return 0; }
uint8_t modulation_chaos_in_use() { return 0; }
uint32_t modulation_lfo_phase(int32_t k) { return g_sources.lfo[k & 3].phase; }
const ChaosState& modulation_chaos(int32_t c) { return g_sources.chaos[c & 1]; }
int32_t modulation_last_sum(int32_t) { return 0; }
