// The MPE values of the sixteen MIDI channels, as the MIDI side writes them, and what each note
// takes of its channel's.
#pragma once

#include <stdint.h>

constexpr int32_t MIDI_CHANNELS = 16;

struct MpeChannel {
    int32_t bend;      // -8192..8191 about the centre
    int32_t pressure;  // 0..127
    int32_t y;         // 0..127
};

enum MpeValue : int32_t { MPE_BEND, MPE_PRESSURE, MPE_Y };

// Stores channel's bend (14-bit, 8192 the centre), pressure or Y (7-bit) into channels (the
// render state's); values are clamped, other channels and kinds ignored.
void mpe_channel_set(MpeChannel channels[MIDI_CHANNELS], int32_t channel, int32_t kind, int32_t value);
