// The effects rack: the slots' order of effect types, which of them run, their set-up, and one
// block through them with the hand-over from a mono to a stereo signal.
#pragma once

#include <stdint.h>

#include "fx_effects.h"
#include "synth/fx_switch.h"

// The rack's values of the live readout; the engine's output peaks follow them there.
constexpr int32_t FX_LIVE_VALUES = 18;

// All zero at engine start: every state clear, nothing active.
struct FxRack {
    uint32_t active;            // bit t: type t sits in a slot and is on
    uint32_t ran_mono;          // bit t: type t ran on a mono signal in the last block
    uint8_t slots[FX_SLOTS];    // the slot types, repeats and unknown types taken as empty
    bool filter_stereo;         // a matrix slot moves the effects filter's stereo offset
    int32_t dist_input_peak;    // largest sample entering the distortion in the last block
    int32_t output_peak;        // largest sample leaving the rack in the last block
    FxEffects fx;
};

// Full set-up from the working patch image: cleans the slots and sets up each type that sits
// in a slot and is on, fresh when it was not active before.
void fx_rack_setup(FxRack& rack, const uint8_t* image, uint64_t tempo_rate_q33);
// Set-up of the active types in `modulated` (bit t = type t) from the patch's modulated copy.
void fx_rack_refresh(FxRack& rack, const uint8_t* image, uint64_t tempo_rate_q33, uint32_t modulated);
// Runs one block (Q24, at most 128 frames) in place; `stereo_in` says whether `right` holds a
// signal. Returns whether `right` holds the right channel afterwards.
bool fx_rack_process(FxRack& rack, int32_t* left, int32_t* right, int32_t frames, bool stereo_in);
// The rack's part of the live readout: the compressors' levels, gains and thresholds (dB Q16),
// the distortion's input peak, the rack's output peak, the flanger's and phaser's phases.
void fx_live(const FxRack& rack, int32_t out[FX_LIVE_VALUES]);
