// The DISTORTION effect: a waveshaper run at twice the sample rate, with an optional resonant
// filter before or after it, a wet/dry mix and an output level.
#pragma once

#include <stdint.h>

#include "dc_tracker.h"
#include "dist_filter.h"
#include "dist_shaper.h"
#include "fx_mix.h"
#include "halfband.h"

enum DistFilterPosition : uint8_t { DIST_FILTER_OFF, DIST_FILTER_PRE, DIST_FILTER_POST };

constexpr int32_t DIST_DRY_RING = 8;  // past dry samples kept; the dry path is two frames late

struct DistChannel {
    Halfband up, down;
    DistFilterChannel filter;
    DcTracker dc;                  // SINE SHAPER's wet signal
    int32_t held;                  // DOWNSAMPLE: the sample being held
    int32_t hold_count;            // frames since it was taken
    int32_t dry[DIST_DRY_RING];
    int32_t dry_pos;
};

struct DistState {
    DistShape shape;               // the curve in use; its coefficients glide with the drive
    int32_t shape_step[3];         // per-frame glide of c1..c3 in the current part of a block
    uint32_t drive;                // the drive the curve is set for
    uint32_t drive_asked;          // DIST_DRIVE at the last set-up
    uint8_t filter_position;       // DistFilterPosition
    DistFilterCoeffs filter_target;
    FxMix mix;
    DistChannel ch[2];
};

// Reads the DIST_ parameters of a patch image. `fresh` clears the channels and makes the mix
// gains, the filter and the curve take their values at once; a change of mode does the latter too.
void dist_setup(DistState& s, const uint8_t* image, uint64_t tempo_rate_q33, bool fresh);

// Processes a block in place (Q24); `right` is null when the signal is mono.
void dist_process(DistState& s, int32_t* left, int32_t* right, int32_t frames);

// The right channel takes the left one's filter memories and history.
void dist_copy_left_to_right(DistState& s);
