// Playing the lanes from the transport, and the transport as the sequencer runs it.
#pragma once

#include <stdint.h>

// One poll at a time in ms: parameter lanes move their knobs (except a knob touched within the
// last 350 ms), touched lanes record, note lanes play. True when a lane moved a parameter; the
// patch is then published. A second poll with the same time does nothing.
bool seq_poll(uint32_t now_ms);
// Starts (from position 0) or stops playing; stopping stops recording too. Whatever is being
// recorded is finished first.
void seq_play(bool on);
// Starts recording (and playing, when stopped) or stops recording.
void seq_record(bool on);
