// The render loop: one block of at most 128 frames through voices, filter stage, rack and output.
#include "render.h"

#include "arp_play.h"
#include "bytes.h"
#include "filter_stage.h"
#include "fx/fx_pool.h"
#include "matrix_mpe.h"
#include "matrix_outputs.h"
#include "modulation.h"
#include "synth/edit_state.h"
#include "synth/patch_read.h"
#include "synth/synth.h"
#include "voice_engine.h"
#include "wavetable/table_slot.h"

namespace {

RenderState g_render;

// The table fade: an oscillator whose slot does not hold the table its patch names (it is
// still loading, or building) fades out, and fades in again once the table is there, so that a
// table change never swaps samples in mid-cycle with a click nor plays a slot being written.
// 2048 of ONE_Q15 per sub-block takes 16 sub-blocks, 256 frames (5.8 ms), from silence to full:
// short enough to follow a change at once, long enough not to click.
constexpr int32_t kFadeStep = 2048;

bool compute_voices_stereo(const uint8_t* patch, const VoiceEngine& e) {
    if (patch_u16(patch, RAND_PAN) != 0) return true;
    int32_t steps = int32_t(patch_u8(patch, VOICES));
    for (int32_t k = 0; k < steps && k < VOICE_COUNT; ++k)
        if (patch[param_offset(V1_PAN) + k] != 0) return true;
    const MatrixSetup& m = modulation_setup();
    if (dest_targeted(m, DEST_A_PAN) || dest_targeted(m, DEST_B_PAN)) return true;
    return e.unison[0].stereo || e.unison[1].stereo;
}

void apply_patch(const uint8_t* patch) {
    VoiceEngine& e = voice_engine();
    modulation_apply_patch(patch);
    voices_apply_patch(e, patch);
    g_render.filter_stereo = voice_filter_stereo(patch);
    g_render.voices_stereo = g_render.filter_stereo || compute_voices_stereo(patch, e);
    g_render.rack_setup_due = true;
    arp_play_apply_patch(g_render.arp, e, patch);
}

// Steps the table fades by one sub-block and hands them to the oscillators' input.
void advance_table_fades(const uint8_t* patch, const TableSlotView slots[2], OscFrameInput& input) {
    const int32_t table_params[2] = {A_TABLE, B_TABLE};
    for (int32_t osc = 0; osc < 2; ++osc) {
        const TableSlotView& slot = slots[osc];
        bool ready = slot.frames > 0 && slot.table == int32_t(patch_u16(patch, table_params[osc]));
        int32_t& f = g_render.fade[osc];
        f = ready ? (f + kFadeStep > ONE_Q15 ? ONE_Q15 : f + kFadeStep) : (f - kFadeStep < 0 ? 0 : f - kFadeStep);
        input.fade_q15[osc] = f;
    }
}

int32_t apply_gain(int32_t x, int32_t gain_q30) { return int32_t(int64_t(x) * gain_q30 >> 30); }

// An ENV1 level (Q30) times the voice's gain: the gain its sub-block is multiplied by.
int32_t envelope_gain(const Voice& v, int32_t level_q30) { return apply_gain(level_q30, v.gain_q30); }

// A restarted voice eases from its last output to its new one over DECLICK_SAMPLES.
void declick(Voice& v, int32_t out[BUS_COUNT][SUB_BLOCK], int32_t frames, int32_t buses, int32_t step) {
    if (v.restarted) {
        v.restarted = false;
        v.declick_count = DECLICK_SAMPLES;
        for (int32_t b = 0; b < buses; b += step) v.declick_offset[b] = (v.declick_last[b] - out[b][0]) >> 8;
    }
    for (int32_t b = 0; b < buses; b += step)
        for (int32_t i = 0; i < frames && v.declick_count - i > 0; ++i) out[b][i] += (v.declick_count - i) * v.declick_offset[b];
    v.declick_count = v.declick_count > frames ? v.declick_count - frames : 0;
}

// The voice's sub-block (local, before ENV1) into the buses while ENV1 moves or the declick runs:
// the envelope's level per frame times the voice gain (Q30), then the declick.
__attribute__((noinline)) void add_moving(Voice& v, int32_t local[BUS_COUNT][SUB_BLOCK], int32_t start,
                                          int32_t frames, int32_t buses, int32_t step) {
    int32_t gains[SUB_BLOCK];
    for (int32_t i = 0; i < frames; ++i) gains[i] = envelope_gain(v, env_step(v.env1));
    for (int32_t b = 0; b < buses; b += step)
        for (int32_t i = 0; i < frames; ++i) local[b][i] = apply_gain(local[b][i], gains[i]);
    declick(v, local, frames, buses, step);
    for (int32_t b = 0; b < buses; b += step) {
        int32_t* bus = g_render.bus[b] + start;
        for (int32_t i = 0; i < frames; ++i) bus[i] = saturate32(int64_t(bus[i]) + local[b][i]);
        v.declick_last[b] = v.declick_last[b + step - 1] = local[b][frames - 1];  // mono: right as left
    }
}

// BEND_RANGE as semitones: 0, 2, 7, 12, 24; a choice beyond the list reads as 2.
int32_t bend_range() {
    const int32_t kSemitones[5] = {0, 2, 7, 12, 24};
    const int32_t choice = edit().settings[param_offset(BEND_RANGE)];
    return uint32_t(choice) < 5u ? kSemitones[choice] : 2;
}

// The sub-block input of one voice: the shared one, with the voice's MPE offsets on the
// wavetable positions when its MPE slots move them.
OscFrameInput voice_input(const Voice& v, const OscFrameInput& shared) {
    OscFrameInput in = shared;
    for (int32_t o = 0; o < 2; ++o) in.pos[o] = modulated_knob(in.pos[o], v.mpe_pos[o]);
    return in;
}

// Adds one voice's sub-block into the buses; returns its ENV1 level at the start and end.
void render_voice(Voice& v, OscSetupMemo& memo, const OscFrameInput& input, const TableSlotView slots[2],
                  int32_t start, int32_t frames, bool stereo, int32_t* level_start, int32_t* level_end) {
    VoiceEngine& e = voice_engine();
    // Only the buses the oscillators can write: the right ones when stereo, the dry ones when
    // some source bypasses the filter.
    const int32_t buses = input.dry != 0 ? BUS_COUNT : BUS_DRY_L;
    const int32_t step = stereo ? 1 : 2;
    int32_t local[BUS_COUNT][SUB_BLOCK];
    for (int32_t b = 0; b < buses; b += step) fill_bytes(reinterpret_cast<uint8_t*>(local[b]), 0, int32_t(sizeof local[b]));
    const int32_t pitch = v.mpe_bend != 0 ? v.pitch_q24 + mpe_bend_q24(v, bend_range()) : v.pitch_q24;
    osc_render(v.osc, e.unison, input, slots, pitch, frames, stereo, local, &memo);
    *level_start = v.env1.level_q30;
    if (env_constant_for(v.env1) < uint32_t(frames) || v.restarted || v.declick_count > 0) {
        add_moving(v, local, start, frames, buses, step);
    } else {
        // ENV1 holds one level for the sub-block, and no declick runs.
        const int32_t gain = envelope_gain(v, v.env1.level_q30);
        env_skip(v.env1, uint32_t(frames));
        for (int32_t b = 0; b < buses; b += step) {
            int32_t* bus = g_render.bus[b] + start;
            int32_t x = 0;
            for (int32_t i = 0; i < frames; ++i) {
                x = apply_gain(local[b][i], gain);
                bus[i] = saturate32(int64_t(bus[i]) + x);
            }
            v.declick_last[b] = v.declick_last[b + step - 1] = x;  // mono: right as left
        }
    }
    *level_end = v.env1.level_q30;
}

// The AMP gain on the filter buses, moving linearly across each sub-block from the value of the
// sub-block before to its own.
void apply_amp(int32_t n, bool stereo) {
    for (int32_t start = 0, sb = 0; start < n; start += SUB_BLOCK, ++sb) {
        const int32_t frames = n - start < SUB_BLOCK ? n - start : SUB_BLOCK;
        const int32_t from = g_render.amp_q16, to = g_render.mod.sub[sb].amp_q16;
        for (int32_t b = BUS_FILTER_L; b <= (stereo ? BUS_FILTER_R : BUS_FILTER_L); ++b) {
            int32_t* bus = g_render.bus[b] + start;
            for (int32_t i = 0; i < frames; ++i) {
                const int32_t g = from + (((to - from) * (i + 1)) >> SUB_BLOCK_SHIFT);
                bus[i] = saturate32((int64_t(bus[i]) * g) >> 16);
            }
        }
        g_render.amp_q16 = to;
    }
}

// The filter buses divided by the loudest envelope, through the filter, and multiplied back.
void filter_voice_sum(const uint8_t* patch, int32_t n, const int32_t* peak_start, const int32_t* peak_end) {
    const bool stereo = g_render.voices_stereo;
    const int32_t last_bus = stereo ? BUS_FILTER_R : BUS_FILTER_L;
    for (int32_t start = 0, sb = 0; start < n; start += SUB_BLOCK, ++sb)
        for (int32_t b = BUS_FILTER_L; b <= last_bus; ++b)
            normalise_sub_block(g_render.bus[b] + start, n - start < SUB_BLOCK ? n - start : SUB_BLOCK, peak_start[sb], peak_end[sb]);
    const FilterBlockInput in{patch, &g_render.mod, voice_engine().last_note, stereo};
    filter_block(g_render.filter, in, g_render.bus[BUS_FILTER_L], g_render.bus[BUS_FILTER_R], n);
    for (int32_t start = 0, sb = 0; start < n; start += SUB_BLOCK, ++sb)
        for (int32_t b = BUS_FILTER_L; b <= last_bus; ++b)
            restore_sub_block(g_render.bus[b] + start, n - start < SUB_BLOCK ? n - start : SUB_BLOCK, peak_start[sb], peak_end[sb]);
}

// The voices of the block, sub-block by sub-block, then the filter stage with its normalisation.
void render_voices(const uint8_t* patch, int32_t n) {
    VoiceEngine& e = voice_engine();
    bool stereo = g_render.voices_stereo;
    const ModTargets targets{e.voices, &e.env2, &e.env3, g_render.controllers, bend_range()};
    modulation_fill_block(patch, n, g_render.filter_stereo, targets, g_render.mod);
    mpe_follow(modulation_setup(), modulation_sources(), g_render.mpe, e.voices);
    OscFrameInput input = g_render.mod.sub[0].osc;
    // The buses the block writes: the right ones when stereo, the dry ones when some source
    // bypasses the filter; the output reads only those.
    for (int32_t b = 0; b < (input.dry != 0 ? BUS_COUNT : BUS_DRY_L); b += stereo ? 1 : 2)
        fill_bytes(reinterpret_cast<uint8_t*>(g_render.bus[b]), 0, n * 4);
    int32_t peak_start[MAX_BLOCK / SUB_BLOCK] = {};
    int32_t peak_end[MAX_BLOCK / SUB_BLOCK] = {};
    int32_t playing[VOICE_COUNT];  // the voices to render, in voice order
    int32_t count = 0;
    for (int32_t i = 0; i < VOICE_COUNT; ++i)
        if (voice_sounding(e.voices[i]) || e.voices[i].gate) playing[count++] = i;
    e.rendered = count;
    const TableSlotView slots[2] = {table_slot(0), table_slot(1)};
    for (int32_t start = 0, sb = 0; start < n; start += SUB_BLOCK, ++sb) {
        int32_t frames = n - start < SUB_BLOCK ? n - start : SUB_BLOCK;
        input = g_render.mod.sub[sb].osc;
        advance_table_fades(patch, slots, input);
        voices_advance_glides(e, frames);
        int32_t still = 0;
        for (int32_t k = 0; k < count; ++k) {
            Voice& v = e.voices[playing[k]];
            int32_t a = 0, z = 0;
            OscFrameInput own;
            const bool moved = v.mpe_pos[0] != 0 || v.mpe_pos[1] != 0;
            if (moved) own = voice_input(v, input);
            render_voice(v, g_render.osc_memo[playing[k]], moved ? own : input, slots, start, frames, stereo, &a, &z);
            if (a > peak_start[sb]) peak_start[sb] = a;
            if (z > peak_end[sb]) peak_end[sb] = z;
            if (voice_sounding(v) || v.gate) playing[still++] = playing[k];
        }
        count = still;
    }
    if (e.rendered == 0) {
        voice_filter_silence(g_render.filter);
        return;
    }
    filter_voice_sum(patch, n, peak_start, peak_end);
    if (input.dry != 0)
        for (int32_t b = BUS_FILTER_L; b <= (stereo ? BUS_FILTER_R : BUS_FILTER_L); ++b)
            for (int32_t i = 0; i < n; ++i) g_render.bus[b][i] = saturate32(int64_t(g_render.bus[b][i]) + g_render.bus[b + BUS_DRY_L][i]);
    if (g_render.mod.amp_modulated) apply_amp(n, stereo);
    else g_render.amp_q16 = ONE_Q16;
}

// The voice sum through the effects rack: set up again after a patch change or a new tempo,
// and the effects with modulated parameters set up from their modulated copy.
void run_rack(const uint8_t* patch, int32_t n) {
    const uint64_t tempo = synth_tempo().rate_q33;
    if (g_render.rack_setup_due || tempo != g_render.rack_tempo_q33) {
        fx_rack_setup(g_render.rack, patch, tempo);
        g_render.rack_setup_due = false;
        g_render.rack_tempo_q33 = tempo;
    }
    const FxParams& modulated = modulation_fx_params();
    if (modulated.modulated_types != 0) fx_rack_refresh(g_render.rack, modulated.image, tempo, modulated.modulated_types);
    // The pool's parts may have moved with the set-up: the voice filter takes its new one (cleared)
    // now, before the rack's effects write theirs.
    voice_filter_lend(g_render.filter, uint8_t(patch_u8(patch, FILTER_MODE)), g_render.voices_stereo);
    g_render.rack_stereo = fx_rack_process(g_render.rack, g_render.bus[BUS_FILTER_L], g_render.bus[BUS_FILTER_R], n,
                                           g_render.voices_stereo);
}

// The output stage on the rack's result.
void run_output(const uint8_t* patch, int32_t* out, int32_t n) {
    const bool stereo = g_render.rack_stereo;
    const int64_t gain = master_gain(g_render.master_volume_q30, patch_u16(patch, LEVEL));
    // The blockers' states live in locals through the loop: the block stores cannot touch them.
    DcBlocker left = g_render.output.dc[0];
    if (stereo) {
        DcBlocker right = g_render.output.dc[1];
        for (int32_t i = 0; i < n; ++i) {
            out[2 * i] = output_sample(left, g_render.bus[BUS_FILTER_L][i], gain);
            out[2 * i + 1] = output_sample(right, g_render.bus[BUS_FILTER_R][i], gain);
        }
        g_render.output.dc[1] = right;
    } else {
        for (int32_t i = 0; i < n; ++i) out[2 * i] = out[2 * i + 1] = output_sample(left, g_render.bus[BUS_FILTER_L][i], gain);
        g_render.output.dc[1] = left;
    }
    g_render.output.dc[0] = left;
}

// Frames offset.. offset + n of the block: modulation, voices, filter, rack and output stage.
void render_piece(const uint8_t* patch, int32_t offset, int32_t n) {
    modulation_advance_block(patch, n, synth_tempo().rate_q33);
    render_voices(patch, n);
    modulation_update_fx(patch);
    run_rack(patch, n);
    run_output(patch, g_render.block + 2 * offset, n);
}

void fade_out_block(int32_t n) {
    for (int32_t i = 0; i < 2 * n; ++i) {
        int32_t factor = 256 - (i * 128) / n;
        g_render.block[i] = (g_render.block[i] >> 8) * factor;
    }
}

}  // namespace

RenderState& render_state() { return g_render; }

void render_reset() {
    fill_bytes(reinterpret_cast<uint8_t*>(&g_render), 0, int32_t(sizeof g_render));
    g_render.master_volume_q30 = ONE_Q30;
    g_render.controllers[2] = 0x8000;
    g_render.amp_q16 = ONE_Q16;
    output_stage_reset(g_render.output);
    transport_reset(g_render.transport);
    note_queue_clear(g_render.queue);
    voice_filter_init(g_render.filter);
    g_render.rack_setup_due = true;
    fx_pool_reset();
    arp_init(g_render.arp);
}

void render_apply_working_patch() { apply_patch(synth_patches().working); }

void render_block(int32_t n) {
    VoiceEngine& e = voice_engine();
    bool noticed_reset = false;
    if (synth_reset_arrived()) {
        if (!g_render.reset_pending) {
            g_render.reset_pending = true;
            noticed_reset = true;
        } else {
            synth_take_reset();
            voices_reset(e);
            arp_play_reset(g_render.arp);
            g_render.reset_pending = false;
        }
    }
    if (!g_render.reset_pending && synth_take_patch()) apply_patch(synth_patches().working);
    const uint8_t* patch = synth_patches().working;
    Transport& t = g_render.transport;
    if (transport_take_relocation(t)) {
        e.streams.step_reset = true;
        arp_sync(g_render.arp, t.external_clock, uint32_t(t.position_q32 >> 32));
    }
    Arp* arp = arp_active(g_render.arp) ? &g_render.arp : nullptr;
    if (!g_render.reset_pending) voices_take_queue(e, g_render.queue, patch, arp);
    transport_set_tempo(t, synth_tempo().bpm_x100);
    arp_set_tempo(g_render.arp, synth_tempo().bpm_x100, t.tick_rate_q32);
    arp_play_block(g_render.arp, e, patch, n, render_piece);
    if (noticed_reset) fade_out_block(n);
    transport_render_click(g_render.transport, g_render.block, n, g_render.master_volume_q30);
    voices_update_gated(e);
}
