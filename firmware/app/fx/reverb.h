// The reverb: PLATE or HALL in the start of the shared delay memory pool.
#pragma once

#include <stdint.h>

#include "fx_stereo_mix.h"
#include "hall.h"
#include "plate.h"

enum ReverbMode : uint8_t { REVERB_OFF, REVERB_PLATE, REVERB_HALL };

struct ReverbState {
    uint8_t mode;
    PlateState plate;
    HallState hall;
    FxStereoMix mix;
};

// A fresh set-up or a new mode clears the reverb's part of the pool and lays its lines out
// again; then the mode's coefficients and the mix.
void reverb_setup(ReverbState& r, const uint8_t* image, bool fresh);
// Always stereo: both channels are given.
void reverb_process(ReverbState& r, int32_t* left, int32_t* right, int32_t frames);
// The pool samples the reverb's mode uses.
int32_t reverb_pool_samples(const ReverbState& r);
