// MPE per voice: each note follows its channel's pressure and Y, and the MPE slots on the
// wavetable positions and AMP are reckoned per voice with the voice's own values.
#pragma once

#include <stdint.h>

#include "matrix_setup.h"
#include "mpe_channels.h"
#include "voice.h"

// Once per block. A voice started since the last block takes its channel's values; a voice whose
// key is down on a channel other than 0 moves its pressure and Y a quarter of the way to the
// channel's and takes its bend. Then the MPE slots set each voice's WT POS offsets and gain.
void mpe_follow(const MatrixSetup& m, const int32_t src[MOD_SOURCE_VALUES], const MpeChannel channels[MIDI_CHANNELS],
                Voice voices[]);

// The voice's MPE bend in Q24 semitones at a bend range.
inline int32_t mpe_bend_q24(const Voice& v, int32_t range) { return v.mpe_bend * range * 2048; }
