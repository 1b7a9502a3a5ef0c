// The matrix's sources apart from the LFOs and chaos: the last note-on's NOTE, VELOCITY and RAND,
// the controllers with the smoothed bend, the macros, the envelopes and the MPE maxima.
#pragma once

#include <stdint.h>

#include "envelope.h"
#include "matrix_setup.h"
#include "voice.h"

// What the reckoning reads and moves besides the patch.
struct ModTargets {
    Voice* voices;                // VOICE_COUNT of them: ENV1 source, MPE maxima, ENV1 times
    Envelope* env2;
    Envelope* env3;
    const uint16_t* controllers;  // mod wheel, aftertouch, pitch bend (0x8000 centre)
    int32_t bend_range;           // semitones
};

struct NoteSources {
    int32_t note_q24, velocity_q24, rand_q24;
    uint32_t random;  // the note random stream, xorshift32
};

void note_sources_init(NoteSources& n);
// A note-on: its note and velocity (0..127) as 0..1.0, and a new RAND.
void note_sources_on(NoteSources& n, int32_t note, int32_t velocity);

// The bend smoother of one sub-block: bend and target -32768..32767 about the centre; the
// distance shrinks by 1/32 while it is at least 32, then the target is taken.
int32_t bend_step(int32_t smoothed, int32_t target);
// The smoothed bend in Q24 semitones at a bend range.
inline int32_t bend_semitones_q24(int32_t smoothed, int32_t range) { return smoothed * 512 * range; }

// Writes every source but the LFOs and chaos into src (Q24 0..1.0, indexed by ModSource).
void snapshot_sources(const uint8_t* patch, const NoteSources& n, const ModTargets& t, int32_t bend,
                      int32_t src[MOD_SOURCE_VALUES]);
