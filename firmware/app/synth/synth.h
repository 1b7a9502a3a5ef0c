// The synthesizer's side of the edited patch: the published copies it plays from, and its tempo.
#pragma once

#include <stdint.h>

#include "param_table.h"

struct SynthPatches {
    uint8_t working[PATCH_BYTES];       // what the audio path reads
    uint8_t published[2][PATCH_BYTES];  // handed over by sw_publish
    uint8_t newest;                     // index of the newer published copy
    uint32_t publish_generation;
    uint32_t reset_generation;
    uint32_t taken_publish_generation;  // last generations the audio path has taken
    uint32_t taken_reset_generation;
};

struct SynthTempo {
    int32_t bpm_x100;
    uint64_t rate_q33;  // beats per sample, Q33
};

void synth_init();
// Copies the edit patch into the older published copy and makes it the newer one; a whole-patch
// replacement also advances the reset generation so the audio path starts the new sound clean.
void synth_publish(const uint8_t* image, bool whole_patch);
// A whole-patch replacement was published that the audio path has not taken yet.
bool synth_reset_arrived();
void synth_take_reset();
// Takes the newest published copy into the working patch when one arrived; returns whether it did.
bool synth_take_patch();
void synth_set_tempo(int32_t bpm);

const SynthPatches& synth_patches();
// The newer published copy: the sound the table loader prepares.
const uint8_t* synth_published_patch();
const SynthTempo& synth_tempo();
