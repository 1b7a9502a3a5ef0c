// The matrix set-up: what a patch's sixteen slots ask of the per-sub-block reckoning, built when
// the patch is applied.
#pragma once

#include <stdint.h>

#include "curve.h"
#include "synth/matrix_slots.h"
#include "synth/param_table.h"

// Source values the slots read (Q24, 0..1.0): 0 none, 1..23 the sources, then the four LFOs
// scaled about their centre, which bipolar slots read instead of the plain LFO values.
enum ModSource : uint8_t {
    SRC_NONE = 0, SRC_LFO1 = 1, SRC_LFO2 = 2, SRC_ENV2 = 3, SRC_ENV1 = 4, SRC_LFO3 = 5, SRC_LFO4 = 6,
    SRC_CHAOS1_X = 7, SRC_CHAOS1_Y = 8, SRC_CHAOS2_X = 9, SRC_CHAOS2_Y = 10, SRC_NOTE = 11, SRC_RAND = 12,
    SRC_VELOCITY = 13, SRC_MOD_WHEEL = 14, SRC_AFTERTOUCH = 15, SRC_BEND = 16, SRC_MACRO1 = 17, SRC_MACRO2 = 18,
    SRC_ENV3 = 21, SRC_MPE_Y = 22, SRC_MPE_Z = 23, SRC_LFO1_CENTRED = 24, MOD_SOURCE_VALUES = 28,
};
static_assert(SRC_MPE_Z + 1 == SOURCE_COUNT_MPE, "the sources end with the two MPE sources");

// Destinations the engine itself consumes (the effects' 17..55, 73 and 94 go to the rack).
enum ModDest : uint8_t {
    DEST_A_POS = 1, DEST_A_WARP = 2, DEST_A_SEMI = 3, DEST_A_FINE = 4, DEST_B_POS = 5,
    DEST_B_WARP = 6, DEST_B_SEMI = 7, DEST_B_FINE = 8, DEST_CUTOFF = 9, DEST_RES = 10,
    DEST_DRIVE = 11, DEST_FAT = 12, DEST_LFO1_RATE = 13, DEST_LFO1_SKEW = 14, DEST_LFO2_RATE = 15,
    DEST_LFO2_SKEW = 16, DEST_REV_DECAY = 45, DEST_LFO3_RATE = 56, DEST_LFO3_SKEW = 57,
    DEST_LFO4_RATE = 58, DEST_LFO4_SKEW = 59, DEST_A_OCT = 60, DEST_B_OCT = 61, DEST_A_COARSE = 62,
    DEST_B_COARSE = 63, DEST_MASTER_TUNE = 64, DEST_A_LEVEL = 65, DEST_B_LEVEL = 66,
    DEST_SUB_LEVEL = 67, DEST_NOISE_LEVEL = 68, DEST_A_DETUNE = 69, DEST_B_DETUNE = 70,
    DEST_FILTER_MIX = 71, DEST_AMP = 72, DEST_ENV1_ATTACK = 74, DEST_ENV2_ATTACK = 79,
    DEST_ENV3_ATTACK = 84, DEST_ENV_LAST = 88, DEST_LFO1_DEPTH = 89, DEST_FILT_STEREO = 93,
    DEST_A_PAN = 95, DEST_B_PAN = 96, DEST_A_PHASE = 97, DEST_B_PHASE = 98, DEST_A_BLEND = 99,
    DEST_B_BLEND = 100, DEST_NOISE_PITCH = 101,
};
constexpr int32_t ENV_TIME_DESTS = 5;  // attack, hold, decay, sustain, release of one envelope

constexpr int32_t MATRIX_CURVES = 8;   // distinct slot curve values with a shape of their own
constexpr int32_t NO_CURVE = -1;

// The rate, skew and depth destinations of LFO k (0..3).
int32_t lfo_rate_dest(int32_t k);
int32_t lfo_skew_dest(int32_t k);
int32_t lfo_depth_dest(int32_t k);

// One active slot as the reckoning reads it.
struct MatrixSlot {
    uint8_t source;     // ModSource value index, the centred LFO for a bipolar LFO slot
    uint8_t dest;
    uint8_t aux;        // 0 none
    bool aux_inverse;   // "x 1-AUX"
    bool centre;        // bipolar with a curve or an aux: 0.5 is taken off after the curve
    int8_t curve;       // index into MatrixSetup::curves, NO_CURVE straight
    int8_t aux_curve;
    int32_t amount;     // +-32767 is +-100 %
};

struct MatrixSetup {
    uint16_t active;   // global slots, bit s for slot s
    uint16_t shaped;   // active slots (global or MPE) with a curve or an aux
    uint16_t mpe;      // slots evaluated per voice with the voice's own MPE values
    MatrixSlot slot[MATRIX_SLOTS];
    int32_t curve_count;
    CurveShape curves[MATRIX_CURVES];
    int32_t offset[DEST_COUNT];  // where each sum starts (Q16): minus the amounts of plain bipolar slots
    // The global slots grouped by destination: group g sums slots order[group_end[g-1]..group_end[g])
    // into destination group_dest[g], in slot order within a group.
    int32_t groups;
    uint8_t group_dest[MATRIX_SLOTS];
    uint8_t group_end[MATRIX_SLOTS];
    uint8_t order[MATRIX_SLOTS];
    uint32_t targeted[4];        // bit d: a global slot targets destination d
    uint8_t lfos_in_use;         // bit k: LFO k+1
    uint8_t chaos_in_use;        // bit c: chaos c+1
    bool env3_in_use;
    bool pitch[2];               // oscillator A, B pitch is modulated
    bool sub_pitch;              // the master tune moves the sub too
    bool env_times[3];           // ENV1, ENV2, ENV3 times are modulated
    uint8_t fx_dests[MATRIX_SLOTS];  // the effect destinations global slots target, each once
    int32_t fx_dest_count;
    uint16_t fx_types;               // bit t: effect type t (FxType) has a targeted destination
};

inline bool dest_targeted(const MatrixSetup& m, int32_t d) { return m.targeted[d >> 5] >> (d & 31) & 1; }

// Reads the sixteen slots of patch.
void matrix_setup(MatrixSetup& m, const uint8_t* patch);
