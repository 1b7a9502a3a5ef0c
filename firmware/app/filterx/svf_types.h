// How the state-variable types differ: which taps they read, which have a second stage, which
// compensate resonance with FAT.
#pragma once

#include <stdint.h>

#include "filter_common.h"

// Tap bits: a stage's output is the sum of the taps its mask names (peak = band + notch).
enum SvfTap : uint8_t { TAP_LOW = 1, TAP_BAND = 2, TAP_HIGH = 4, TAP_NOTCH = 8, TAP_PEAK = TAP_BAND | TAP_NOTCH };

constexpr uint8_t FT_LPH_MORPH24 = 71;  // "L/P/H 24": its first stage takes the high-pass away

// The dual types' taps, from "L+H 6" on: low nibble the first stage, high nibble the second.
constexpr uint8_t kDualTaps[FT_DUAL_LAST - FT_DUAL_FIRST + 1] = {
    0x41, 0x41, 0x21, 0xa1, 0x81, 0x24, 0xa4, 0x84, 0xa2, 0x82, 0xaa, 0x8a, 0x88,
};

// The three responses a morph moves between, per pair of morph types (12 and 24 dB).
constexpr uint8_t kMorphMasks[4][3] = {
    {TAP_LOW, TAP_BAND, TAP_HIGH}, {TAP_LOW, TAP_PEAK, TAP_HIGH}, {TAP_LOW, TAP_NOTCH, TAP_HIGH}, {TAP_BAND, TAP_PEAK, TAP_NOTCH},
};

// The single types' tap, by FILTER_MODE (12 dB types; the 24 dB type follows each).
constexpr uint8_t svf_single_tap(uint8_t type) {
    return type <= FT_LP24 ? TAP_LOW : type <= FT_HP24 ? TAP_HIGH : type <= FT_BP24 ? TAP_BAND : type <= FT_PEAK24 ? TAP_PEAK : TAP_NOTCH;
}

// The single types, whose input gain follows FAT and the resonance: low, high, band and peak.
constexpr bool svf_fat_compensates(uint8_t type) {
    return type == FT_LP12 || type == FT_LP24 || (type >= FT_HP12 && type <= FT_PEAK24);
}

// The types with a linear second stage at the first stage's frequency: the 24 dB single types and
// the 24 dB morphs.
constexpr bool svf_has_24db(uint8_t type) {
    return type == FT_LP24 || type == FT_HP24 || type == FT_BP24 || type == FT_PEAK24 || type == FT_NOTCH24 ||
           (type >= FT_MORPH_FIRST && ((type - FT_MORPH_FIRST) & 1) != 0);
}

// The duals whose second stage is a notch damped at its widest whatever the resonance.
constexpr bool svf_dual_notch_wide(uint8_t type) {
    return type == 59 || type == 62 || type == 64 || type == 66;  // "L+N", "H+N", "B+N", "P+N" 12
}
