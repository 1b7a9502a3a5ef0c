// The synthesizer-wide modulation: the four LFOs, two chaos sources and the sixteen-slot matrix
// that sums their reach (and the envelopes', controllers' and notes') over the destinations once
// per 16-frame sub-block.
#include "modulation.h"

#include "bytes.h"
#include "lfo/chaos.h"
#include "lfo/lfo.h"
#include "matrix_outputs.h"
#include "matrix_smoothers.h"
#include "matrix_sums.h"
#include "synth/patch_read.h"
#include "synth/synth.h"

namespace {

constexpr int32_t kLfos = 4;
const uint8_t kLfoSources[kLfos] = {SRC_LFO1, SRC_LFO2, SRC_LFO3, SRC_LFO4};
const int32_t kEnvFirstParam[3] = {E1_ATTACK, E2_ATTACK, E3_ATTACK};
const int32_t kEnvFirstDest[3] = {DEST_ENV1_ATTACK, DEST_ENV2_ATTACK, DEST_ENV3_ATTACK};

// The inputs an increment was computed from, kept beside the result. The zero fill in
// modulation_init leaves valid false, so the first request computes it.
struct LfoRateMemo {
    bool valid, sync;
    uint16_t rate;
    uint64_t tempo_q33;
    uint32_t increment;
};

struct Modulation {
    LfoState lfo[kLfos];
    ChaosState chaos[CHAOS_COUNT];
    MatrixSetup setup;
    KnobSmoothers smoothers;
    WarpSlew slew;
    NoteSources notes;
    uint16_t cutoff_random;
    int32_t bend;                     // smoothed, -32768..32767 about the centre
    int32_t src[MOD_SOURCE_VALUES];   // the last sub-block's sources
    int32_t sums[DEST_COUNT];         // the last sub-block's sums; the LFOs read theirs a sub-block late
    LfoRateMemo rate_memo[kLfos];     // the last increment of each LFO in use
    const Voice* voices;              // the voices the last block read
    FxParams fx;
};

Modulation g_mod;

void advance_envelope(Envelope& env, int32_t frames) {
    // An envelope that stays constant for the whole stretch is skipped in one call; otherwise it
    // is stepped frame by frame.
    if (env_constant_for(env) >= uint32_t(frames)) env_skip(env, uint32_t(frames));
    else
        for (int32_t i = 0; i < frames; ++i) env_step(env);
}

// What the block's sub-blocks read of the LFOs and chaos sources in use: their patch fields and
// the chaos speeds, once per block.
struct BlockSources {
    LfoParams lfo[kLfos];
    uint32_t chaos_speed[CHAOS_COUNT];
};

// Entries of sources not in use stay unwritten, so a reader must test the same in-use bits first,
// as evaluate_lfos_and_chaos does.
void read_block_sources(const uint8_t* patch, BlockSources& b) {
    const MatrixSetup& m = g_mod.setup;
    for (int32_t c = 0; c < CHAOS_COUNT; ++c) {
        if (!(m.chaos_in_use >> c & 1)) continue;
        const ChaosParams p = chaos_params_from_patch(patch, c);
        b.chaos_speed[c] = chaos_speed(p.rate, p.sync, synth_tempo().bpm_x100);
    }
    for (int32_t k = 0; k < kLfos; ++k)
        if (m.lfos_in_use >> k & 1) b.lfo[k] = lfo_params_from_patch(patch, k);
}

// The phase increment of LFO k at a rate knob, worked out again only when the knob moves.
uint32_t lfo_rate_increment(int32_t k, uint16_t rate, bool sync) {
    LfoRateMemo& memo = g_mod.rate_memo[k];
    const uint64_t tempo = synth_tempo().rate_q33;
    // A changed sync setting or tempo renews the increment too, not just a moved knob. With a
    // modulated rate the knob can differ every sub-block, and then the memo saves nothing.
    if (!memo.valid || memo.rate != rate || memo.sync != sync || memo.tempo_q33 != tempo)
        memo = LfoRateMemo{true, sync, rate, tempo, lfo_increment(rate, sync, tempo)};
    return memo.increment;
}

// Step 2 of a sub-block: the chaos sources and LFOs in use, the LFOs with the rate, skew and
// depth sums of the sub-block before.
void evaluate_lfos_and_chaos(const BlockSources& b, int32_t frames) {
    const MatrixSetup& m = g_mod.setup;
    for (int32_t c = 0; c < CHAOS_COUNT; ++c) {
        if (!(m.chaos_in_use >> c & 1)) continue;
        chaos_advance(g_mod.chaos[c], b.chaos_speed[c], frames);
        // This relies on the order of ModSource, where X and Y of chaos 2 follow those of chaos 1:
        // c = 1 writes 9 and 10.
        g_mod.src[SRC_CHAOS1_X + 2 * c] = chaos_x_q24(g_mod.chaos[c]);
        g_mod.src[SRC_CHAOS1_Y + 2 * c] = chaos_y_q24(g_mod.chaos[c]);
    }
    for (int32_t k = 0; k < kLfos; ++k) {
        if (!(m.lfos_in_use >> k & 1)) continue;
        const LfoParams& p = b.lfo[k];
        // This sub-block's sums need the LFO values being worked out here, and an LFO may modulate
        // another LFO or itself, so the previous sums break the circle. Where no slot targets the
        // rate, the sum is 0 and the plain knob remains.
        const uint16_t rate = uint16_t(modulated_knob(p.rate, g_mod.sums[lfo_rate_dest(k)]));
        const LfoOutput out = lfo_evaluate(g_mod.lfo[k], p, lfo_rate_increment(k, rate, p.sync), frames,
                                           g_mod.sums[lfo_skew_dest(k)], g_mod.sums[lfo_depth_dest(k)]);
        // The plain LFO sources are not contiguous (1, 2, 5, 6) and need the table, while the
        // centred ones run from 24 to 27. Both are written because a slot may read either.
        g_mod.src[kLfoSources[k]] = out.unipolar_q24;
        g_mod.src[SRC_LFO1_CENTRED + k] = out.centred_q24;
    }
}

// An envelope's eight knobs with the sums of its five time and level destinations.
void modulated_env_params(const uint8_t* patch, int32_t e, const int32_t sums[DEST_COUNT],
                          uint16_t params[ENV_PARAM_COUNT]) {
    const uint8_t* knobs = patch + param_offset(kEnvFirstParam[e]);
    for (int32_t i = 0; i < ENV_PARAM_COUNT; ++i) {
        const int32_t k = int32_t(get_u16(knobs + 2 * i));
        // The five sums lie next to each other in the order of the knobs, so i indexes both. The
        // knobs after them pass through unmodulated.
        params[i] = uint16_t(i < ENV_TIME_DESTS ? modulated_knob(k, sums[kEnvFirstDest[e] + i]) : k);
    }
}

// Envelopes without a targeted time or level are left alone. ENV1 belongs to the voices, so the
// same modulated knobs go to each one, sounding or not.
void set_up_envelopes(const uint8_t* patch, const ModTargets& t) {
    const MatrixSetup& m = g_mod.setup;
    uint16_t params[ENV_PARAM_COUNT];
    if (m.env_times[0]) {
        modulated_env_params(patch, 0, g_mod.sums, params);
        for (int32_t i = 0; i < VOICE_COUNT; ++i) env_setup(t.voices[i].env1, params);
    }
    if (m.env_times[1]) {
        modulated_env_params(patch, 1, g_mod.sums, params);
        env_setup(*t.env2, params);
    }
    if (m.env_times[2]) {
        modulated_env_params(patch, 2, g_mod.sums, params);
        env_setup(*t.env3, params);
    }
}

// Steps 3 to 5 of a sub-block: the sums, the smoothers, and the values handed on.
void reckon_sub_block(const uint8_t* patch, bool filter_stereo, const ModTargets& t, ModSubBlock& sb) {
    const MatrixSetup& m = g_mod.setup;
    // The sums come first because everything below reads them, and they need the sources and LFO
    // values already written for this sub-block.
    matrix_sums(m, g_mod.src, g_mod.sums);
    const SmoothedValues smoothed = smoothers_step(g_mod.smoothers, smoothed_targets(patch, g_mod.cutoff_random));
    const int32_t bend_q24 = bend_semitones_q24(g_mod.bend, t.bend_range);
    matrix_osc_input(m, patch, g_mod.sums, smoothed, bend_q24, g_mod.slew, sb.osc);
    matrix_filter_frame(patch, g_mod.sums, smoothed, filter_stereo, sb.filter);
    // The level is taken before modulation_fill_block advances ENV2, so it is the one at the start
    // of the sub-block.
    sb.filter.env2_q30 = t.env2->level_q30;
    sb.amp_q16 = dest_targeted(m, DEST_AMP) ? amp_gain_q16(g_mod.sums[DEST_AMP]) : ONE_Q16;
    set_up_envelopes(patch, t);
}

}  // namespace

void modulation_init() {
    // Zeroing also clears the started flags and rate memos, so the smoothers take their first
    // targets directly instead of gliding up from 0. The inits below must follow it, or their
    // state would be wiped.
    fill_bytes(reinterpret_cast<uint8_t*>(&g_mod), 0, int32_t(sizeof g_mod));
    for (int32_t k = 0; k < kLfos; ++k) lfo_init(g_mod.lfo[k], k);
    chaos_init(g_mod.chaos[0], CHAOS_LORENZ);
    chaos_init(g_mod.chaos[1], CHAOS_ROSSLER);
    note_sources_init(g_mod.notes);
}

void modulation_apply_patch(const uint8_t* patch) {
    matrix_setup(g_mod.setup, patch);
    // Sums of destinations no slot targets any more return to 0; the others are rewritten per sub-block.
    for (int32_t d = 0; d < DEST_COUNT; ++d)
        if (!dest_targeted(g_mod.setup, d)) g_mod.sums[d] = 0;
}

const MatrixSetup& modulation_setup() { return g_mod.setup; }

// Call this before modulation_note_start, which reads the stored note, velocity and random values
// for the new note.
void modulation_note_on(int32_t note, int32_t velocity) { note_sources_on(g_mod.notes, note, velocity); }

void modulation_note_reset(const uint8_t* patch) {
    // Free-running LFOs keep their phase across notes; those in the other modes start again.
    for (int32_t k = 0; k < kLfos; ++k)
        if (lfo_params_from_patch(patch, k).mode != LFO_FREE) lfo_reset(g_mod.lfo[k]);
}

NoteStartMods modulation_note_start(const uint8_t* patch, Envelope& env1, Envelope& env2, Envelope& env3) {
    const MatrixSetup& m = g_mod.setup;
    NoteStartMods out{};
    out.phases_modulated = dest_targeted(m, DEST_A_PHASE) || dest_targeted(m, DEST_B_PHASE);
    const bool times = m.env_times[0] || m.env_times[1] || m.env_times[2];
    // On this early return the phase knobs stay 0, so the caller must check phases_modulated
    // before using them.
    if (!out.phases_modulated && !times) return out;
    int32_t src[MOD_SOURCE_VALUES];
    // Works on a copy of the last sub-block's sources with the new note's own values put in, so
    // the note starts with them without waiting for the next sub-block and the shared sources stay
    // as they were.
    copy_bytes(reinterpret_cast<uint8_t*>(src), reinterpret_cast<const uint8_t*>(g_mod.src), int32_t(sizeof src));
    src[SRC_NOTE] = g_mod.notes.note_q24;
    src[SRC_VELOCITY] = g_mod.notes.velocity_q24;
    src[SRC_RAND] = g_mod.notes.rand_q24;
    // Left uninitialised: the two range calls write 74..88 and 97..98, which are the sums read
    // below.
    int32_t sums[DEST_COUNT];
    matrix_sums_range(m, src, DEST_ENV1_ATTACK, DEST_ENV_LAST, sums);
    matrix_sums_range(m, src, DEST_A_PHASE, DEST_B_PHASE, sums);
    Envelope* envs[3] = {&env1, &env2, &env3};
    uint16_t params[ENV_PARAM_COUNT];
    for (int32_t e = 0; e < 3; ++e) {
        if (!m.env_times[e]) continue;
        modulated_env_params(patch, e, sums, params);
        env_setup(*envs[e], params);
    }
    out.phase_knobs[0] = modulated_knob(int32_t(patch_u16(patch, A_PHASE)), sums[DEST_A_PHASE]);
    out.phase_knobs[1] = modulated_knob(int32_t(patch_u16(patch, B_PHASE)), sums[DEST_B_PHASE]);
    return out;
}

void modulation_set_cutoff_random(uint16_t r) { g_mod.cutoff_random = r; }

void modulation_advance_block(const uint8_t* patch, int32_t frames, uint64_t tempo_rate_q33) {
    for (int32_t k = 0; k < kLfos; ++k) {
        // Unused free-running LFOs still move, in one step for the block at their unmodulated
        // rate, so their phase is current when a slot starts to read them.
        if (g_mod.setup.lfos_in_use >> k & 1) continue;  // evaluated per sub-block instead
        const LfoParams p = lfo_params_from_patch(patch, k);
        if (p.mode != LFO_FREE) continue;
        lfo_advance_free(g_mod.lfo[k], lfo_increment(p.rate, p.sync, tempo_rate_q33), frames);
    }
}

void modulation_fill_block(const uint8_t* patch, int32_t frames, bool filter_stereo, const ModTargets& t, ModBlock& out) {
    const MatrixSetup& m = g_mod.setup;
    // The pointer is kept after the call for modulation_live_sum, so the voice array must outlive
    // it.
    g_mod.voices = t.voices;
    out.amp_modulated = dest_targeted(m, DEST_AMP);
    out.filter_stereo = filter_stereo;
    // Rounds up, so the last sub-block may be short: 40 frames make three, of 16, 16 and 8. frames
    // must not exceed MAX_BLOCK, the size out.sub is built for.
    out.sub_blocks = (frames + SUB_BLOCK - 1) / SUB_BLOCK;
    const int32_t bend_target = int32_t(t.controllers[2]) - 0x8000;
    BlockSources block;
    read_block_sources(patch, block);
    for (int32_t j = 0; j < out.sub_blocks; ++j) {
        const int32_t f = frames - j * SUB_BLOCK < SUB_BLOCK ? frames - j * SUB_BLOCK : SUB_BLOCK;
        // The order matters: the snapshot needs the new bend, the sums need the snapshot and the
        // LFOs, and the envelopes advance last so that the sub-block sees their starting levels
        // and any new times take effect at once.
        g_mod.bend = bend_step(g_mod.bend, bend_target);
        snapshot_sources(patch, g_mod.notes, t, g_mod.bend, g_mod.src);
        evaluate_lfos_and_chaos(block, f);
        reckon_sub_block(patch, filter_stereo, t, out.sub[j]);
        advance_envelope(*t.env2, f);
        // ENV2 advances regardless because the filter frame carries its level, whereas ENV3 is
        // advanced here just when a slot reads it.
        if (m.env3_in_use) advance_envelope(*t.env3, f);
    }
}

const int32_t* modulation_sources() { return g_mod.src; }

// Uses the sums of the last sub-block reckoned, so the effects follow the matrix once per call
// rather than per sub-block.
void modulation_update_fx(const uint8_t* patch) { fx_params_update(patch, g_mod.setup, g_mod.sums, g_mod.fx); }
const FxParams& modulation_fx_params() { return g_mod.fx; }

int32_t modulation_live_sum(int32_t d) {
    const int32_t sum = modulation_last_sum(d);
    // Slots evaluated per voice from MPE are kept out of the global sums, so for the two position
    // destinations the newest sounding voice's own share is added. The total is not clamped here.
    if ((d != DEST_A_POS && d != DEST_B_POS) || g_mod.voices == nullptr) return sum;
    const Voice* newest = newest_sounding(g_mod.voices);
    return newest ? sum + newest->mpe_pos[d == DEST_A_POS ? 0 : 1] : sum;
}

uint8_t modulation_lfos_in_use() { return g_mod.setup.lfos_in_use; }
uint8_t modulation_chaos_in_use() { return g_mod.setup.chaos_in_use; }
// The mask wraps the index into range, so k = 4 reads the first LFO.
uint32_t modulation_lfo_phase(int32_t k) { return g_mod.lfo[k & 3].phase; }
const ChaosState& modulation_chaos(int32_t c) { return g_mod.chaos[c & 1]; }
int32_t modulation_last_sum(int32_t d) { return d >= 1 && d < DEST_COUNT ? g_mod.sums[d] : 0; }
