// Choice-name lists of the list and setting parameters, and the tempo division names.
#pragma once

#include <stdint.h>

struct NameList {
    const char* const* names;
    uint8_t size;  // names in the array; a parameter may offer fewer as choices
};

enum NameListId : uint8_t {
    NL_NONE,
    NL_OFF_ON,
    NL_KEYTRACK_MODES,
    NL_SUB_SHAPES,
    NL_NOISE_COLORS,
    NL_WARPS_A,
    NL_WARPS_B,
    NL_HARM_MODES,
    NL_HARM_FRAME_COUNTS,
    NL_FILTER_TYPES,
    NL_FXF_TYPES,
    NL_LFO_MODES,
    NL_LFO_RANDOM_MODES,
    NL_MATRIX_SOURCES,
    NL_MATRIX_DESTS,
    NL_AUX_MODES,
    NL_VOICE_MODES,
    NL_SCALE_KEYS,
    NL_SCALES,
    NL_CHORDS,
    NL_VOICE_STEPS,
    NL_FX_TYPES,
    NL_DIST_MODES,
    NL_DIST_FILTER_MODES,
    NL_DELAY_MODES,
    NL_REVERB_MODES,
    NL_EQ1_TYPES,
    NL_EQ2_TYPES,
    NL_ARP_MODES,
    NL_ARP_RATES,
    NL_ARP_REPEAT_COUNTS,
    NL_ARP_RETRIG_MODES,
    NL_USB_LEVELS,
    NL_ARP_SCALE_MODES,
    NL_SCALE_OUT_MODES,
    NL_SCALE_LIGHT_MODES,
    NL_DIVISIONS,
    NL_COUNT
};

// The list with this id; NL_NONE and out-of-range ids give an empty list.
const NameList& name_list(uint8_t id);
