// The synthesizer-wide modulation sources the voices do not own: the four LFOs and two chaos
// sources. Until the matrix reads them, free-running LFOs only keep time.
#pragma once

#include <stdint.h>

void modulation_init();
// A note started: LFOs not in FREE mode restart.
void modulation_note_reset(const uint8_t* patch);
// Once per block: free LFOs advance by the block's frames so they stay in time.
void modulation_advance_block(const uint8_t* patch, int32_t frames, uint64_t tempo_rate_q33);
