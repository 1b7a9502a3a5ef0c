// The flanger: per channel a short feedback delay line, read at 0.1 to 3.6 ms along a smoothed
// LFO triangle, behind a softening clip and an 8 kHz low-pass; the right channel's LFO is offset
// by WIDTH.
#pragma once

#include <stdint.h>

#include "fx_stereo_mix.h"
#include "mod_svf.h"

constexpr int32_t FLANGER_LINE_SAMPLES = 256;

struct FlangerChannel {
    int16_t line[FLANGER_LINE_SAMPLES];
    ModSvf low_pass;
    int32_t sweep_q24;  // the triangle after its glide, 0..0.5
    int32_t delay_q16;  // the read delay after its glide
};

struct FlangerState {
    FlangerChannel ch[2];
    int32_t pos;  // where both lines write next
    uint32_t phase, increment, width;  // the left LFO; the right one is `width` ahead
    int32_t sweep_q16;                 // delay at the triangle's top, beyond the base
    int32_t feedback_q24, feedback_target_q24;
    FxStereoMix mix;
};

void flanger_setup(FlangerState& s, const uint8_t* image, uint64_t tempo_rate_q33, bool fresh);
// Always stereo: both channels are given.
void flanger_process(FlangerState& s, int32_t* left, int32_t* right, int32_t frames);
