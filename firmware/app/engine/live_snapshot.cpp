// The live readout: one snapshot of what the sound is doing, taken between renders for the page's
// playheads, envelope and LFO dots, chaos attractors and meters.
#include "live_snapshot.h"

#include "bytes.h"
#include "fixed.h"
#include "live_chaos.h"
#include "modulation.h"
#include "render.h"
#include "synth/edit_state.h"
#include "synth/param_desc.h"
#include "synth/param_table.h"
#include "synth/param_value.h"
#include "synth/patch_read.h"
#include "voice_engine.h"

namespace {

// Gathers table and position knobs, envelopes, LFOs, chaos sources and effects values into one
// static snapshot, which callers read by reference. live_refresh rewrites all of it but the peaks;
// live_take_peaks moves those on its own, since taking them also clears the values held on the
// render side. The snapshot is only as recent as the last refresh, so a reader that needs current
// values refreshes first.
constexpr int32_t kTableParam[2] = {A_TABLE, B_TABLE};
constexpr int32_t kPositionParam[2] = {A_POS, B_POS};

LiveSnapshot g_live;

// The samples of the stage e is in, 0 for the stages that have no end.
uint32_t stage_length(const Envelope& e) {
    switch (e.stage) {
        case ENV_ATTACK: case ENV_DECAY: case ENV_RELEASE: return e.segment.length;
        // An empty hold counts as one sample, so the stage still has a length to divide by.
        case ENV_HOLD: return e.hold_samples ? e.hold_samples : 1;
        default: return 0;
    }
}

// A null e, passed when no voice sounds, reads as idle at position and level 0.
void read_envelope(int32_t k, const Envelope* e) {
    g_live.env_stage[k] = e ? e->stage : uint8_t(ENV_IDLE);
    g_live.env_position[k] = e ? live_env_position(*e) : 0;
    g_live.env_level[k] = e ? live_env_level(*e) : 0;
}

void read_voices() {
    const VoiceEngine& v = voice_engine();
    const Voice* newest = newest_sounding(v.voices);
    read_envelope(0, newest ? &newest->env1 : nullptr);
    read_envelope(1, &v.env2);
    read_envelope(2, &v.env3);
    g_live.voice_step = newest ? newest->osc.step : LIVE_NO_STEP;
}

void read_modulation() {
    for (int32_t k = 0; k < LFO_COUNT; ++k) g_live.lfo_phase[k] = modulation_lfo_phase(k);
    g_live.lfos_in_use = modulation_lfos_in_use();
    for (int32_t c = 0; c < CHAOS_COUNT; ++c) {
        g_live.chaos_x[c] = chaos_display_x_q24(modulation_chaos(c));
        g_live.chaos_y[c] = chaos_display_y_q24(modulation_chaos(c));
    }
    g_live.chaos_in_use = modulation_chaos_in_use();
}

}  // namespace

const LiveSnapshot& live_snapshot() { return g_live; }

void live_reset() {
    fill_bytes(reinterpret_cast<uint8_t*>(&g_live), 0, int32_t(sizeof g_live));
    // The zero fill leaves step 0 here, so the marker has to be set after it.
    g_live.voice_step = LIVE_NO_STEP;
}

int32_t live_knob(int32_t p) {
    return clamp_i32(param_value(p) + modulation_last_sum(param_desc(p).dest), 0, 65535);
}

void live_refresh() {
    for (int32_t o = 0; o < 2; ++o) {
        g_live.table[o] = patch_u16(edit().image, kTableParam[o]);
        g_live.position[o] = uint16_t(live_knob(kPositionParam[o]));
    }
    read_voices();
    read_modulation();
    fx_live(render_state().rack, g_live.fx);
}

void live_take_peaks() {
    int32_t* held = render_state().peak;
    g_live.peak[0] = held[0];
    g_live.peak[1] = held[1];
    held[0] = held[1] = 0;
}

uint16_t live_env_position(const Envelope& e) {
    const uint32_t length = stage_length(e);
    if (length == 0) return 0;
    // A remaining count above length counts as nothing passed, which keeps the unsigned
    // subtraction from wrapping. Length 400 with 100 remaining gives 300 passed and a share of
    // 49152.
    const uint32_t passed = length - (e.remaining < length ? e.remaining : length);
    const uint64_t share = (uint64_t(passed) << 16) / length;
    return uint16_t(share > 65535 ? 65535 : share);
}

uint16_t live_env_level(const Envelope& e) {
    // Level 1.0 shifts down to 65536, which would wrap to 0 in 16 bits without the clamp.
    const int32_t v = e.level_q30 >> 14;
    return uint16_t(clamp_i32(v, 0, 65535));
}
