// The chorus: four voices, each a feedback delay line read at a swept fractional delay, a
// quarter cycle of one LFO apart; two voices per channel, each channel's sum low-passed.
#pragma once

#include <stdint.h>

#include "fx_stereo_mix.h"
#include "mod_svf.h"

constexpr int32_t CHORUS_LINE_SAMPLES = 4096;
constexpr int32_t CHORUS_VOICES = 4;

struct ChorusVoice {
    int16_t line[CHORUS_LINE_SAMPLES];
    int32_t fast_q16, slow_q16;  // the read delay after the first and the second glide
};

struct ChorusState {
    ChorusVoice voice[CHORUS_VOICES];
    int32_t pos;  // where every line writes next
    uint32_t phase, increment;
    int32_t feedback_q24, feedback_target_q24;
    int32_t depth_q16, depth_target_q16;  // the sweep's full span in samples
    int32_t base_q16[2];                  // DELAY 1 (voices 1, 2) and DELAY 2 (voices 3, 4)
    int32_t filter_f_q30, filter_q_q30;
    ModSvf filter[2];
    FxStereoMix mix;
};

void chorus_setup(ChorusState& s, const uint8_t* image, bool fresh);
// Always stereo: both channels are given.
void chorus_process(ChorusState& s, int32_t* left, int32_t* right, int32_t frames);
