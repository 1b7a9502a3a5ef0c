// The rack's one instance of each effect, and the calls that set up, run and hand over a type.
#pragma once

#include <stdint.h>

#include "chorus.h"
#include "compressor.h"
#include "delay.h"
#include "distortion.h"
#include "eq.h"
#include "flanger.h"
#include "fx_filter.h"
#include "hyper.h"
#include "phaser.h"
#include "reverb.h"

// Every effect's state, one per type. Types without an entry pass the signal through.
struct FxEffects {
    HyperState hyper;
    FlangerState flanger;
    PhaserState phaser;
    ChorusState chorus;
    DistState distortion;
    DelayState delay;
    CompressorState compressor;
    ReverbState reverb;
    EqState eq;
    FxFilterState filter;
};

// Set-up of effect `type` from a patch image (the working patch or its modulated copy); `fresh`
// clears its lines and filter states and makes its gliding values jump to their targets.
void fx_setup(FxEffects& fx, int32_t type, const uint8_t* image, uint64_t tempo_rate_q33, bool fresh);
// One block of effect `type` in place; `right` is null when the signal is mono.
void fx_run(FxEffects& fx, int32_t type, int32_t* left, int32_t* right, int32_t frames);
// A mono signal turned stereo: the right channel's state starts where the left one is.
void fx_copy_left_to_right(FxEffects& fx, int32_t type);
