// Routes the MPE sources into empty matrix slots when the MIDI channel setting turns MPE on.
#pragma once

// With MIDI_CH at MPE, no slot reading an MPE source and three empty slots, fills the first three
// empty slots with the standard MPE routes (Z to AMP bipolar, Y to both wavetable positions).
void mpe_routing_rule();
