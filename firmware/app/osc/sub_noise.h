// Sub oscillator shapes and the per-voice noise generator.
#pragma once

#include <stdint.h>

enum SubShape : int32_t { SUB_SINE, SUB_TRIANGLE, SUB_SQUARE, SUB_SAW, SUB_ROUND_RECT, SUB_PULSE, SUB_SHAPE_COUNT };
enum NoiseColor : int32_t { NOISE_WHITE, NOISE_PINK, NOISE_BROWN, NOISE_BLUE, NOISE_CRUSH };

constexpr uint32_t NOISE_SEED = 0x9e3779b9;

// The sub and noise part of a voice's oscillator state (cleared when the voice starts fresh).
struct SubNoiseState {
    uint32_t sub_phase;
    uint32_t noise_state;   // xorshift32 state; 0 stands for the voice's seed
    int32_t noise_y;        // colour filter / held value
    int32_t noise_prev;     // re-pitched noise: the two values read between
    int32_t noise_cur;
    uint32_t noise_acc;     // Q16 position between them
};

// The sub's samples of a sub-block as the warps and the buses take them (inverted, x -0.6575),
// advancing the phase; inc is also the polyBLEP's increment. Shapes outside 0..5 are silent.
void sub_render(uint32_t* phase, uint32_t inc, int32_t shape, int32_t* out, int32_t frames);

// Noise rate for a pitch knob 0..65535 (0x8000: one value per sample), Q16, at least 1.
uint32_t noise_rate_q16(int32_t pitch);

// The noise samples of a sub-block (Q15, before the level). seed: the voice's noise seed, used
// when the state is 0. Colours outside 0..4 are white.
void noise_render(SubNoiseState& s, uint32_t seed, int32_t color, uint32_t rate_q16, int32_t* out, int32_t frames);
