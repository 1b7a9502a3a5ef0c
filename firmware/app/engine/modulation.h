// The synthesizer-wide modulation sources the voices do not own: the four LFOs and two chaos
// sources. Until the matrix reads them, free-running LFOs only keep time.
#pragma once

#include <stdint.h>

#include "envelope.h"
#include "lfo/chaos.h"
#include "mod_block.h"

void modulation_init();
// A note started: LFOs not in FREE mode restart.
void modulation_note_reset(const uint8_t* patch);
// Once per block: free LFOs advance by the block's frames so they stay in time.
void modulation_advance_block(const uint8_t* patch, int32_t frames, uint64_t tempo_rate_q33);

// Reckons the block's sub-blocks into out (frames 1..128): the oscillators' input, the filter's
// values and the AMP gain per sub-block, advancing ENV2 through each. Without a matrix these are
// the patch's own values.
void modulation_fill_block(const uint8_t* patch, int32_t frames, bool filter_stereo, Envelope& env2, ModBlock& out);

// What the live readout reads of the modulation.
constexpr int32_t MOD_DESTINATIONS = 102;  // destination numbers 0..101, 0 none
// Bit k: LFO k+1 is in use by the matrix; bit 0 chaos 1, bit 1 chaos 2 in use.
uint8_t modulation_lfos_in_use();
uint8_t modulation_chaos_in_use();
uint32_t modulation_lfo_phase(int32_t k);  // k 0..3
const ChaosState& modulation_chaos(int32_t c);  // c 0..1
// The last sub-block's sum of destination d (Q16, +-65536 the whole knob), 0 for d outside 1..101.
int32_t modulation_last_sum(int32_t d);
