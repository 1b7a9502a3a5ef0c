// The modelled family of the voice filter: one-poles, ladders, the delay-network, comb, flanger
// and phaser types. One state record per channel; set-up and processing switch on the type.
#pragma once

#include <stdint.h>

#include "filter_common.h"
#include "model_state.h"

// Channel index of a state: the voice filter's left and right, or any other user (the rack).
enum ModelChannel : uint8_t { MODEL_LEFT = 0, MODEL_RIGHT = 1, MODEL_OTHER = 2 };

struct ModelFilterState {
    uint8_t type;
    uint8_t channel;
    // Set by a reset, a type change or new memory: the next process starts its smoothed values
    // at their targets (and the combs' delay at 4 samples).
    bool fresh;
    int32_t dry, wet;  // Q30
    int32_t drive;     // Q24
    ModelCoeffs coef;
    ModelRun run;
    int16_t* memory;  // borrowed delay memory (16-bit samples, Q24 >> 11), or null
    int32_t memory_length;
    DelayLayout layout;
};

// Start-up state of a channel (type 9, no memory).
void model_init(ModelFilterState& s, uint8_t channel);
// Computes the coefficients for the params' type; resets the state first when the type changed.
void model_setup(ModelFilterState& s, const FilterParams& p);
// Filters count Q24 samples in place.
void model_process(ModelFilterState& s, int32_t* samples, int32_t count);
// The same over two channels (the voice filter's left and right), each as model_process would.
void model_process_pair(ModelFilterState& left, int32_t* left_samples, ModelFilterState& right, int32_t* right_samples,
                        int32_t count);
// Copies type and coefficients (not the running states); resets the target when its type differs.
void model_copy(ModelFilterState& to, const ModelFilterState& from);
// Copies everything but the memory a state holds: type, coefficients, running states, the
// delay-line positions, and the memory's contents when both hold memory of one length.
void model_copy_all(ModelFilterState& to, const ModelFilterState& from);
// Clears every running state and the contents of the assigned memory.
void model_reset(ModelFilterState& s);
// Lends the state delay memory (16-bit samples); a change re-initialises it. Null/0: none.
void model_assign_memory(ModelFilterState& s, int16_t* memory, int32_t length);
