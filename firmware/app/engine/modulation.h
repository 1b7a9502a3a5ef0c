// The synthesizer-wide modulation: the four LFOs, two chaos sources and the sixteen-slot matrix
// that sums their reach (and the envelopes', controllers' and notes') over the destinations once
// per 16-frame sub-block.
#pragma once

#include <stdint.h>

#include "envelope.h"
#include "lfo/chaos.h"
#include "matrix_fx.h"
#include "matrix_setup.h"
#include "matrix_sources.h"
#include "mod_block.h"

void modulation_init();
// At patch apply: the matrix set-up. Smoothers and LFOs keep running.
void modulation_apply_patch(const uint8_t* patch);
const MatrixSetup& modulation_setup();

// A note-on reached the voices: NOTE and VELOCITY (1..127) are its own, RAND is drawn anew.
void modulation_note_on(int32_t note, int32_t velocity);
// A voice starts: LFOs not in FREE mode restart.
void modulation_note_reset(const uint8_t* patch);
// The note's phase knobs, when the phases are modulated.
struct NoteStartMods {
    bool phases_modulated;
    int32_t phase_knobs[2];  // A_PHASE, B_PHASE with their modulation, 0..65535
};
// A voice starts: envelope times (when modulated) are set up on its ENV1, ENV2 and ENV3 with the
// sums of the last sub-block's sources and the new note's NOTE, VELOCITY and RAND.
NoteStartMods modulation_note_start(const uint8_t* patch, Envelope& env1, Envelope& env2, Envelope& env3);
// The per-note cutoff random of the last note-on (lowers the cutoff by up to RAND_CUT^2).
void modulation_set_cutoff_random(uint16_t r);

// Once per block: free LFOs no slot uses advance by the block's frames so they stay in time.
void modulation_advance_block(const uint8_t* patch, int32_t frames, uint64_t tempo_rate_q33);

// Reckons the block's sub-blocks into out (frames 1..128): the oscillators' input, the filter's
// values and the AMP gain per sub-block, advancing ENV2 (and ENV3 when in use) through each.
void modulation_fill_block(const uint8_t* patch, int32_t frames, bool filter_stereo, const ModTargets& t, ModBlock& out);

// The source values of the last sub-block (Q24, indexed by ModSource).
const int32_t* modulation_sources();

// At the end of a block's voices: the effects parameters with the last sub-block's sums, which
// the rack plays (modulation_fx_params).
void modulation_update_fx(const uint8_t* patch);
const FxParams& modulation_fx_params();

// The sum of destination d as the sound has it: the last sub-block's, with the newest sounding
// voice's own MPE offset on the wavetable positions.
int32_t modulation_live_sum(int32_t d);

// What the live readout reads of the modulation.
constexpr int32_t MOD_DESTINATIONS = DEST_COUNT;  // destination numbers 0..101, 0 none
// Bit k: LFO k+1 is in use by the matrix; bit 0 chaos 1, bit 1 chaos 2 in use.
uint8_t modulation_lfos_in_use();
uint8_t modulation_chaos_in_use();
uint32_t modulation_lfo_phase(int32_t k);  // k 0..3
const ChaosState& modulation_chaos(int32_t c);  // c 0..1
// The last sub-block's sum of destination d (Q16, +-65536 the whole knob), 0 for d outside 1..101.
int32_t modulation_last_sum(int32_t d);
