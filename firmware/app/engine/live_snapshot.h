// The live readout: one snapshot of what the sound is doing, taken between renders for the page's
// playheads, envelope and LFO dots, chaos attractors and meters.
#pragma once

#include <stdint.h>

#include "envelope.h"
#include "fx/fx_rack.h"
#include "lfo/chaos.h"
#include "lfo/lfo.h"

constexpr int32_t LIVE_ENVELOPES = 3;   // ENV1 of the newest sounding voice, ENV2, ENV3
constexpr int32_t LIVE_FX_VALUES = FX_LIVE_VALUES;  // the rack's live values
constexpr uint8_t LIVE_NO_STEP = 0xff;

struct LiveSnapshot {
    uint32_t table[2];                    // A_TABLE, B_TABLE of the edit patch
    uint16_t position[2];                 // WT POS plus its matrix sum, 0..65535
    uint8_t env_stage[LIVE_ENVELOPES];    // EnvStage
    uint16_t env_position[LIVE_ENVELOPES];  // share of the stage passed, 0..65535
    uint16_t env_level[LIVE_ENVELOPES];   // level Q30 >> 14, 0..65535
    uint32_t lfo_phase[LFO_COUNT];
    uint8_t lfos_in_use;                  // bit k: LFO k+1
    int32_t fx[LIVE_FX_VALUES];           // the rack's meters and phases (fx_live)
    int32_t chaos_x[CHAOS_COUNT], chaos_y[CHAOS_COUNT];  // display coordinates, Q24 0..1.0
    uint8_t chaos_in_use;                 // bit 0 chaos 1, bit 1 chaos 2
    uint8_t voice_step;                   // of the newest sounding voice, LIVE_NO_STEP none
    int32_t peak[2];                      // output peaks (Q22) up to the last live_take_peaks
};

const LiveSnapshot& live_snapshot();
// Empties the snapshot: nothing sounding, nothing in use, no voice step.
void live_reset();
// Reads the edit patch, the voices and the modulation into the snapshot (the peaks stay).
void live_refresh();
// Moves the output peaks held since the last call into the snapshot and clears them.
void live_take_peaks();

// Parameter p's knob in the edit patch plus the last matrix sum of its destination, 0..65535.
int32_t live_knob(int32_t p);

// An envelope's stage position: (length - remaining) x 65536 / length, at most 65535; 0 in
// sustain, idle, or for a stage of no length.
uint16_t live_env_position(const Envelope& e);
// An envelope's level Q30 as 0..65535 (65535 at 1.0 or more).
uint16_t live_env_level(const Envelope& e);
