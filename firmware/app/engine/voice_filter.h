// The voice filter's driver: per block, the cutoff with key tracking and ENV2, the stereo offset,
// the set-up per sub-block and channel, the family of the type, and the delay memory it borrows.
#pragma once

#include <stdint.h>

#include "filterx/model_filter.h"
#include "filterx/svf.h"
#include "mod_block.h"

struct VoiceFilter {
    SvfState svf[2];             // left, right
    ModelFilterState model[2];   // left, right
    bool bus_was_stereo;         // the voice buses of the previous block were stereo
    bool cleared;                // both states cleared and no sound filtered since
};

void voice_filter_init(VoiceFilter& f);

// The filter has a stereo offset (so the voices are stereo): some source goes through it, and
// FILTER_STEREO is off its centre or a matrix slot modulates it. Taken at patch apply.
bool voice_filter_stereo(const uint8_t* patch);

// What the driver takes of the rest of the synthesizer for one block.
struct FilterBlockInput {
    const uint8_t* patch;
    const ModBlock* mod;  // the block's per-sub-block values
    int32_t last_note;    // of the latest note-on
    bool voices_stereo;   // the right bus holds a signal of its own
};

// The modelled types built on delay lines borrow the voice filter's part of the effects pool:
// the left channel its first half and the right its second on a stereo bus, the left all of it on
// a mono one; every other type holds none. A part that moved is cleared.
void voice_filter_lend(VoiceFilter& f, uint8_t type, bool stereo);

// Filters frames (1..128) of the filter buses in place: left, and right when the voices are stereo.
void filter_block(VoiceFilter& f, const FilterBlockInput& in, int32_t* left, int32_t* right, int32_t frames);

// The voices fell silent: both families' states on both channels cleared, once per silence.
void voice_filter_silence(VoiceFilter& f);
