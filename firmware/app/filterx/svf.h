// The state-variable family of the voice filter: low, high, band, peak and notch in 12 and 24 dB
// forms, the dual filters and the morphing filters. Every type runs its cores at twice the sample
// rate (each input value is fed twice) and decimates by a half-band sum.
#pragma once

#include <stdint.h>

#include "filter_common.h"

// One core's integrators and its last taps, Q27 (1.0 = 2^27).
struct SvfStage {
    int32_t low, high, band, notch;
};

struct SvfState {
    SvfStage stage[2];
    int32_t g1, g1_half, g2, g2_half;  // frequency coefficients of the two stages, Q30
    int32_t d1, d2;                    // dampings (a quarter of 1/Q), Q30
    int32_t input_gain;                // Q30; 0.25 passes the input at unity
    int32_t drive;                     // Q24
    int32_t dry, wet;                  // Q30
    int32_t weight[3], target[3];      // morph weights, Q30
    int32_t damping;                   // of the resonance alone, Q30
    FilterParams params;               // of the last set-up
    uint8_t type;                      // the type processed: the params' own, or LP 12 for a modelled one
    bool reset_pending;                // morph weights jump to their targets at the next set-up
    bool valid;                        // params and coefficients agree
};

// Computes the coefficients of p (skipping what the last set-up left unchanged).
void svf_setup(SvfState& s, const FilterParams& p);
// Filters count Q24 samples in place (at most +-4.0 on entry).
void svf_process(SvfState& s, int32_t* samples, int32_t count);
// The same set-up over two channels that share a type (the voice filter's left and right).
void svf_process_pair(SvfState& left, int32_t* left_samples, SvfState& right, int32_t* right_samples,
                      int32_t count);
// Copies coefficients, morph weights and type (not the integrators); the target's next set-up
// recomputes everything.
void svf_copy(SvfState& to, const SvfState& from);
// Clears the integrators; the next set-up recomputes everything and morph weights jump.
void svf_reset(SvfState& s);
