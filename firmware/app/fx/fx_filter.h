// The effects filter: the voice filter's 76 types in the rack, with their own states per channel,
// a cutoff scale of their own, a stereo offset, and glides of the modelled types' set-ups.
#pragma once

#include <stdint.h>

#include "filterx/model_filter.h"
#include "filterx/svf.h"

struct FxFilterState {
    SvfState svf[2];              // left, right
    ModelFilterState model[2];    // left, right
    FilterParams now[2];          // the modelled family's parameters in force, left and right
    FilterParams target[2];       // and the ones they glide to
    uint8_t type;                 // 0..75
    bool stereo;                  // the stereo offset is not 0: the channels differ
    bool model_ready;             // the modelled family has been set up since the last fresh start
};

// Set-up from FXF_MODE (1..76), CUTOFF, RES, DRIVE, FAT, MIX and STEREO. `fresh` clears both
// families' states first. The state-variable family takes the set-up at once; the modelled family
// glides to it over the next block, except on a new type or a comb or flange type.
void fx_filter_setup(FxFilterState& f, const uint8_t* image, bool fresh);
// Whether the type runs on delay memory lent from the effects pool.
bool fx_filter_uses_pool(const FxFilterState& f);
// Filters one block in place (Q24 as it comes); `right` is null when the signal is mono. The
// delay memory is lent from the effects pool first, one half per channel.
void fx_filter_process(FxFilterState& f, int32_t* left, int32_t* right, int32_t frames);
// A mono signal turned stereo: the right channel's filter continues from the left one's state.
void fx_filter_copy_left_to_right(FxFilterState& f);
