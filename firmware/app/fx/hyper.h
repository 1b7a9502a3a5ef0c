// HYPER/DIM: a unison of up to seven slowly swept delay voices per channel over a high-passed
// copy of the input, followed by the dimension's rotating four-tap widener.
#pragma once

#include <stdint.h>

#include "fx_stereo_mix.h"
#include "hyper_dimension.h"
#include "mod_svf.h"

constexpr int32_t HYPER_LINE_SAMPLES = 1024;
constexpr int32_t HYPER_VOICE_SLOTS = 8;  // phases per channel; at most HYPER_MAX_VOICES sound
constexpr int32_t HYPER_MAX_VOICES = 7;

struct HyperChannel {
    int16_t line[HYPER_LINE_SAMPLES];
    uint32_t phase[HYPER_VOICE_SLOTS];
    uint32_t increment[HYPER_VOICE_SLOTS];
    ModSvf high_pass;
};

struct HyperState {
    HyperChannel ch[2];
    int32_t pos;  // where both lines write next
    int32_t voices;
    int32_t depth_q16, depth_target_q16;  // the sweep's full depth in samples
    FxStereoMix mix;
    DimensionState dimension;
};

void hyper_setup(HyperState& h, const uint8_t* image, bool fresh);
// Always stereo: both channels are given.
void hyper_process(HyperState& h, int32_t* left, int32_t* right, int32_t frames);
