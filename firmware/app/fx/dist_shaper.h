// The distortion's fifteen waveshaping curves and their coefficients from the drive.
#pragma once

#include <stdint.h>

enum DistMode : uint8_t {
    DIST_OFF, DIST_TUBE, DIST_SOFT_CLIP, DIST_HARD_CLIP, DIST_DIODE_1, DIST_DIODE_2, DIST_LINEAR_FOLD,
    DIST_SINE_FOLD, DIST_ZERO_SQUARE, DIST_DOWNSAMPLE, DIST_ASYM, DIST_RECTIFY, DIST_SINE_SHAPER,
    DIST_STOMP_BOX, DIST_TAPE_SAT, DIST_SOFT_SAT, DIST_MODE_COUNT,
};

// DIODE 1 changes law at this drive (1/8 of the knob).
constexpr uint32_t DIODE_1_KNEE_DRIVE = 8192;

struct DistShape {
    uint8_t mode;   // DistMode; anything else passes the signal
    uint8_t tape;   // TAPE SAT. shapes only while its gain is above 1.0001
    int32_t c[3];   // c1, c2, c3: gains and bends, Q24 or Q16 as each mode reads them
    int32_t hold;   // DOWNSAMPLE: how many frames each taken sample is held beyond its own
};

// Sets the coefficients of `mode` for a drive knob (0..65535). TAPE SAT. keeps its old c2 while
// its flag is clear.
void dist_mode_coeffs(DistShape& s, uint32_t mode, uint32_t drive);

// The curve: Q24 in (clamped to +-8.0), Q24 out. OFF and DOWNSAMPLE pass the input.
int32_t dist_shape(const DistShape& s, int32_t x);
