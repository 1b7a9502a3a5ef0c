// Parameter descriptors: what each parameter is, where its value lives and how it reads.
#pragma once

#include <stdint.h>

#include "choice_lists.h"

constexpr int32_t PARAM_COUNT = 425;
constexpr int32_t PATCH_BYTES = 1104;
constexpr int32_t SETTING_COUNT = 7;     // MIDI_CH, USB_LEVEL, KEY_LIGHT, BEND_RANGE, ARP_SCALE, SCALE_OUT, SCALE_LIGHT
constexpr int32_t MIDI_CH_MPE = 17;      // the MIDI_CH setting value that turns on MPE
constexpr int32_t SOURCE_COUNT = 22;     // matrix sources without MPE
constexpr int32_t SOURCE_COUNT_MPE = 24; // with the two MPE sources
constexpr int32_t DEST_COUNT = 102;      // matrix destinations, 0 = none
constexpr int32_t TEMPO_MIN = 20;
constexpr int32_t TEMPO_MAX = 300;
constexpr int32_t NO_PLAIN = -2147483647 - 1;  // "no plain value"

enum ParamId : int32_t {
#define P(id, ident, ...) ident = id,
#include "params.def"
#undef P
};

// Each field's offset in the patch image (for settings the index into the settings array), as
// constants for the readers that lay out a block of fields.
enum ParamOffset : int32_t {
#define P(id, ident, label, kind, offset, ...) OFFSET_##ident = offset,
#include "params.def"
#undef P
};

enum Kind : uint8_t {
    K_KNOB, K_BIPOLAR, K_LIST, K_INTEGER, K_TABLE, K_CUTOFF, K_LFO_RATE, K_TEMPO, K_CLICK,
    K_SETTING, K_DELAY_TIME, K_HARMONICS, K_TABLE_NAME, K_DRAWN, K_MOD_RATE, K_CHAOS_RATE,
};

enum TextFormat : uint8_t {
    F_PERCENT, F_SIGNED_PERCENT, F_FRAME, F_ENV_TIME, F_SUSTAIN, F_SKEW, F_DEGREES, F_WIDTH,
    F_INTEGER, F_SIGNED_INTEGER, F_CENTS, F_SEMITONES, F_CUTOFF, F_CHOICE, F_TABLE, F_NAME_OR_SHAPE,
    F_LFO_RATE, F_BPM, F_CURVE, F_FEEDBACK, F_CHORUS_RATE, F_CHORUS_DELAY, F_CHORUS_DEPTH,
    F_CHORUS_FILTER, F_DELAY_TIME, F_DELAY_FILTER, F_DYN_TIME, F_LEVEL, F_GLIDE, F_GATE, F_CLICK,
    F_MIDI_CHANNEL, F_SETTING_CHOICE, F_KEY_LIGHT, F_BEND_RANGE, F_GAIN24, F_VOICE_TUNE,
    F_VOICE_PAN, F_RAND_CUTOFF, F_RAND_TUNE, F_RAND_PAN, F_RAND_VOLUME, F_MOD_RATE, F_PHASER_FREQ,
    F_EQ_FREQ, F_RATIO, F_MAKEUP, F_THRESHOLD, F_POINT_X, F_CHAOS_RATE, F_PREDELAY, F_DIST_FREQ,
    F_STEREO_PERCENT, F_PAN, F_PHASE, F_FAT_FREQ,
};

struct ParamDesc {
    const char* label;
    uint16_t offset;       // field offset in the patch image; global index for settings
    uint16_t sync_offset;  // rate kinds: offset of the BPM switch byte
    uint8_t kind;          // Kind
    uint8_t format;        // TextFormat
    int8_t min;            // integer: lowest value; table: the oscillator
    int8_t max;            // integer: highest value; list, setting, click: number of choices
    uint8_t dest;          // matrix destination, 0 none
    uint8_t names;         // NameListId
    uint8_t size;          // bytes of the field in the patch image, 0 for globals
    int32_t default_value;
};

inline bool param_valid(int32_t p) { return uint32_t(p) < uint32_t(PARAM_COUNT); }

// The descriptor as the table gives it; p must be valid. param_desc.h has the forms the settings
// and the patch shape.
ParamDesc param_table_desc(int32_t p);
// The fixed field offset of a patch parameter (the global index for settings); p must be valid.
uint16_t param_offset(int32_t p);
// The identifier ("A_TABLE"), for tools and tests; empty for invalid p.
const char* param_ident(int32_t p);

bool kind_is_global(uint8_t kind);
bool kind_is_rate(uint8_t kind);
// Number of tempo divisions a rate kind offers with its BPM switch on.
int32_t rate_divisions(uint8_t kind);

bool param_bipolar(int32_t p);
bool param_automatable(int32_t p);
bool param_laneable(int32_t p);
bool param_steps_vary(int32_t p);
bool is_matrix_source_list(int32_t p);

// The image of the default sound: every parameter at its default, reserved bytes 0.
const uint8_t* default_image();
