// Unison set-up of one oscillator (detunes and stereo gains) and the voice pan law.
#pragma once

#include <stdint.h>

constexpr int32_t UNISON_MAX = 8;

// Recomputed when the patch is applied, per oscillator. Besides the unison voices it keeps the
// oscillator's fixed patch values the render needs (warp mode, pitch offset) and what a
// per-sub-block change of detune, blend or pan recomputes the voices from.
struct UnisonTable {
    int32_t count;                      // N, 1..8
    int32_t detune_q24[UNISON_MAX];     // Q24 semitones
    int32_t gain_l_q15[UNISON_MAX];     // left and right gains, Q15, with the level and static pan
    int32_t gain_r_q15[UNISON_MAX];
    int32_t range;                      // A_RANGE, semitones 0..48
    int32_t width_q24;                  // A_WIDTH as 24 bits, 0x800000 the centre
    int32_t level_q15;                  // the level factor in the gains; 0x7fff when modulated
    int32_t pan_l_q24, pan_r_q24;       // static pan law in the gains (1.0 when centred or modulated)
    int32_t pitch_q24;                  // A_FINE + A_SEMI + 12 A_OCT, Q24 semitones
    uint8_t warp;                       // warp mode 0..27 (out-of-range values read as 0, off)
    bool level_modulated;               // the per-sub-block level applies
    bool pan_modulated;                 // the per-sub-block pan applies
    bool stereo;                        // some voice's left and right gains differ
    uint32_t generation;                // a new value at every set-up
};

// Reads oscillator osc (0 A, 1 B) of patch. Any other osc gives a silent single voice.
void unison_setup(UnisonTable& t, const uint8_t* patch, int32_t osc, bool level_modulated, bool pan_modulated);

// Detune of each voice for a spread (d^2.5, Q24 of 0..1): s_i x spread x range, s_i from -1 to +1.
void unison_detunes(int32_t count, int32_t range, int32_t spread_q24, int32_t detune_q24[UNISON_MAX]);

// The voices' gains for blend b (the blend knob squared, Q24), with t's width, level factor and
// static pan.
void unison_gains(const UnisonTable& t, int32_t blend_q24, int32_t gain_l_q15[UNISON_MAX],
                  int32_t gain_r_q15[UNISON_MAX]);

// d^2.5 of a detune knob as Q24.
int32_t unison_spread_q24(uint32_t detune_knob);

// Voice pan law at position x (Q24, 0..1, 0.5 the centre): left and right gains in Q24, both 1.0 at
// the centre and 1.6557 at the hard side.
void pan_law_q24(int32_t x_q24, int32_t* left_q24, int32_t* right_q24);
