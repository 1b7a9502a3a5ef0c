// The MIDI map: for each controller number the parameter it moves, learnable controllers, the
// default assignments and the map's byte form (entries name parameters by NRPN number).
#pragma once

#include <stdint.h>

constexpr int32_t CC_COUNT = 128;
constexpr uint8_t MIDIMAP_VERSION = 1;

// Back to the default map; the generation advances.
void midimap_reset();
uint32_t midimap_generation();
bool midimap_learnable(int32_t cc);
// The parameter cc moves, -1 for none (or a cc beyond 127).
int32_t midimap_param(int32_t cc);
// The controller that moves parameter p, -1 for none.
int32_t midimap_cc_of(int32_t p);
// Maps a learnable cc to p (an automatable parameter with an NRPN number), taking p from any
// other cc; p < 0 unmaps cc. False when nothing could be done.
bool midimap_assign(int32_t cc, int32_t p);
// The map's bytes at out: version 1, then cc, NRPN low, NRPN high per mapped cc in cc order.
// The byte count, or 0 when they do not fit in size.
int32_t midimap_encode(uint8_t* out, int32_t size);
// The map from n bytes; false (and the map unchanged) when they are not a map. Entries naming no
// parameter, a cc beyond 127 or one that cannot be assigned are skipped.
bool midimap_decode(const uint8_t* bytes, int32_t n);
