// The delay: two 16-bit lines with a band-pass in the feedback path, routed as two echoes,
// a ping-pong or a pre-delay feeding one feedback line; free or tempo-synced times.
#pragma once

#include <stdint.h>

#include "fx_stereo_mix.h"

constexpr int32_t DELAY_LINE_SAMPLES = 24576;
constexpr int32_t DELAY_MAX_SAMPLES = 24568;

enum DelayMode : uint8_t { DELAY_OFF, DELAY_NORMAL, DELAY_PING_PONG, DELAY_TAP };

struct DelayChannel {
    int16_t line[DELAY_LINE_SAMPLES];
    int32_t pos;             // where the next sample is written
    int32_t time_q16;        // delay now, gliding to the target (Q16 samples)
    int32_t time_target_q16;
    int32_t m1, m2;          // band-pass memories (Q24)
    int32_t wet;             // last wet value (Q24)
    int32_t feedback_q24;    // feedback now and its target
    int32_t feedback_target_q24;
};

// The band-pass: g (Q24), normaliser (Q30) and k (Q16), each now and its target.
struct DelayFilter {
    int32_t g_q24, g_target_q24;
    int32_t norm_q30, norm_target_q30;
    int32_t k_q16, k_target_q16;
};

struct DelayState {
    uint8_t mode;
    DelayChannel ch[2];
    DelayFilter filter;
    FxStereoMix mix;
};

// The delay time of side 0 (left) or 1 (right) in samples, 1..DELAY_MAX_SAMPLES: free from the
// time knob, or a tempo division when synced; the right side follows the left when linked.
int32_t delay_samples(const uint8_t* image, uint64_t tempo_rate_q33, int32_t side);
void delay_setup(DelayState& d, const uint8_t* image, uint64_t tempo_rate_q33, bool fresh);
// Always stereo: both channels are given.
void delay_process(DelayState& d, int32_t* left, int32_t* right, int32_t frames);
