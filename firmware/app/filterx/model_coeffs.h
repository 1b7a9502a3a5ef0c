// Set-up values the modelled types derive from the cutoff: the frequency ratio, tangents, the
// period in samples and the one-pole coefficient.
#pragma once

#include <stdint.h>

#include "filter_common.h"
#include "model_state.h"

// f / fs in Q30 of a limited pitch (Q24 octaves).
int32_t pitch_ratio_q30(int32_t pitch_q24);
// pi f / fs in Q30 radians of a ratio f / fs (Q30).
int32_t ratio_angle_q30(int32_t ratio_q30);
// tan(theta) as sin / cos with the divisor at least 1, in Q(bits), saturated to 0x7fffffff.
int32_t tan_q(int32_t theta_q30, int32_t bits);
// The period 2^46 / ratio + 1.0 in Q16 samples of a ratio f / fs (Q30).
int64_t period_q16(int32_t ratio_q30);
// The one-pole coefficient svf_g of a stretched cutoff, at most sqrt 2 (Q30).
int32_t one_pole_g(int32_t stretched);
// The saturating core's coefficients of a stretched cutoff and a resonance.
Svf24Coeffs svf24_coeffs(int32_t pitch_q24, uint16_t resonance);
// The tone filters of the comb and phaser types: frequencies follow FAT as their kind says.
ToneCoeffs tone_coeffs(uint8_t kind, int32_t stretched, uint16_t fat);
// The dry gain of the comb and phaser types: (1 - M / 2) / (1 + R) (M Q30, R Q24, result Q30).
int32_t resonant_dry(int32_t mix_q30, int32_t res_q24);
// The phasers' allpass coefficient: min(tan(pi f / fs), pi / 2) - 1 (Q30).
int32_t allpass_coeff(int32_t pitch_q24);
