// The effects parameters as the rack plays them: the patch's effects block with the matrix sums
// of the effect destinations added, and which effect types have modulated parameters.
#pragma once

#include <stdint.h>

#include "matrix_setup.h"
#include "synth/param_table.h"

// The effects block: FX_SLOT1 up to the end of FXF_STEREO.
constexpr int32_t FX_BLOCK_FIRST = OFFSET_FX_SLOT1;
constexpr int32_t FX_BLOCK_END = OFFSET_FXF_STEREO + 2;

struct FxParams {
    uint8_t image[PATCH_BYTES];  // laid out as the patch; only the effects block is current
    uint16_t modulated_types;    // bit t: effect type t (FxType) has a modulated parameter
};

// The parameter a destination moves (REV DECAY's first one), -1 for destinations of no parameter.
int32_t dest_param(int32_t d);

// Copies the effects block of patch into out and adds the sums of destinations 17..55, 73 and 94,
// each result clamped to 0..65535. REV DECAY moves REVERB_DECAY and REVERB_DAMP, and only
// REVERB_DAMP in the PLATE mode.
void fx_params_update(const uint8_t* patch, const MatrixSetup& m, const int32_t sums[DEST_COUNT], FxParams& out);
