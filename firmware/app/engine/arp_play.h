// The arpeggiator between the note queue and the voices: its events played on the voices, the
// held keys handed over when it is switched on or off, and its steps through a block.
#pragma once

#include <stdint.h>

#include "arp/arp.h"
#include "voice_engine.h"

// Takes the arpeggiator's parameters from a newly applied patch. Switched on, every held key's
// voice is released and the key given to the arpeggiator; switched off, its notes are released
// and every held key is played again directly.
void arp_play_apply_patch(Arp& a, VoiceEngine& e, const uint8_t* patch);
// The arpeggiator forgets everything, as the voices do at a whole reset.
void arp_play_reset(Arp& a);
// Renders frames frames of the block from frame offset on.
using RenderPiece = void (*)(const uint8_t* patch, int32_t offset, int32_t frames);
// One block of n frames: the arpeggiator's clock moves 16 frames at a time, and wherever a step
// plays, the voices are rendered up to that point before its events reach them. Switched off,
// the block renders in one piece.
void arp_play_block(Arp& a, VoiceEngine& e, const uint8_t* patch, int32_t n, RenderPiece render);
// Plays the events on the voices, note-offs first.
void arp_play_events(VoiceEngine& e, const uint8_t* patch, const ArpEvents& events);
