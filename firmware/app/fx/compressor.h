// The COMPRESSOR effect: the three-band OTT when COMP_OTT is on, else the single-band
// compressor; and the meters it offers the live readout.
#pragma once

#include <stdint.h>

#include "compressor_ott.h"
#include "compressor_single.h"

struct CompressorState {
    uint8_t ott;  // which of the two ran at the last set-up (COMP_OTT)
    SingleComp single;
    OttComp multiband;
};

// What the live readout shows of the compressor (dB in Q16).
struct CompressorLive {
    int32_t band_level[OTT_BANDS];  // OTT band levels; -100 dB when the OTT is not running
    int32_t band_gain[OTT_BANDS];   // OTT band gains (negative: reduction); 0 when not running
    int32_t band_down[OTT_BANDS];   // OTT downward thresholds as set up
    int32_t band_up[OTT_BANDS];     // OTT upward thresholds: the downward ones less 7.0, 11.6, 5.3 dB
    int32_t level;                  // single-band level; -100 dB when it is not running
    int32_t gain;                   // single-band gain; 0 when it is not running
};

// A change of COMP_OTT sets the newly chosen compressor up fresh.
void compressor_setup(CompressorState& s, const uint8_t* image, uint64_t tempo_rate_q33, bool fresh);
void compressor_process(CompressorState& s, int32_t* left, int32_t* right, int32_t frames);
void compressor_copy_left_to_right(CompressorState& s);
// `running`: the rack has the COMPRESSOR in a slot and on.
CompressorLive compressor_live(const CompressorState& s, bool running);
