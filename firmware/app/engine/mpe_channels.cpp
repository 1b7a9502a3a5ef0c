// The MPE values of the sixteen MIDI channels, as the MIDI side writes them, and what each note
// takes of its channel's.
#include "mpe_channels.h"

#include "bytes.h"

void mpe_channel_set(MpeChannel channels[MIDI_CHANNELS], int32_t channel, int32_t kind, int32_t value) {
    if (uint32_t(channel) >= uint32_t(MIDI_CHANNELS)) return;
    MpeChannel& c = channels[channel];
    switch (kind) {
        case MPE_BEND: c.bend = clamp_i32(value, 0, 16383) - 8192; break;
        case MPE_PRESSURE: c.pressure = clamp_i32(value, 0, 127); break;
        case MPE_Y: c.y = clamp_i32(value, 0, 127); break;
        default: break;
    }
}
