// Patch fields the oscillators read: their offsets, tied to params.def, and their readers.
#pragma once

#include <stdint.h>

#include "bytes.h"
#include "fixed.h"
#include "synth/param_table.h"

// Byte offsets in the patch image, from params.def. Oscillator B's fields sit OSC_B_OFFSET after A's.
constexpr int32_t OSC_B_OFFSET = OFFSET_B_TABLE - OFFSET_A_TABLE;
constexpr int32_t OF_TABLE = OFFSET_A_TABLE;    // u16
constexpr int32_t OF_WARP = OFFSET_A_WARP;      // u8 choice 0..27
constexpr int32_t OF_OCT = OFFSET_A_OCT;        // s8 -4..4
constexpr int32_t OF_SEMI = OFFSET_A_SEMI;      // s8 -12..12
constexpr int32_t OF_FINE = OFFSET_A_FINE;      // s8 cents -100..100
constexpr int32_t OF_POS = OFFSET_A_POS;        // u16 WT POS
constexpr int32_t OF_AMT = OFFSET_A_AMT;        // u16 warp amount
constexpr int32_t OF_LEVEL = OFFSET_A_LEVEL;    // u16
constexpr int32_t OF_UNISON = OFFSET_A_UNISON;  // s8 1..8
constexpr int32_t OF_RANGE = OFFSET_A_RANGE;    // s8 semitones 0..48
constexpr int32_t OF_DETUNE = OFFSET_A_DETUNE;  // u16
constexpr int32_t OF_BLEND = OFFSET_A_BLEND;    // u16
constexpr int32_t OF_WIDTH = OFFSET_A_WIDTH;    // u16, 0x8000 centre
constexpr int32_t OF_PAN = OFFSET_A_PAN;        // u16, 0x8000 centre
constexpr int32_t OF_PHASE = OFFSET_A_PHASE;    // u16, 0xffff free running
constexpr int32_t OF_RAND = OFFSET_A_RAND;      // u16 phase randomness

constexpr bool b_fields_follow_a() {
    return OFFSET_B_WARP == OFFSET_A_WARP + OSC_B_OFFSET && OFFSET_B_OCT == OFFSET_A_OCT + OSC_B_OFFSET &&
           OFFSET_B_SEMI == OFFSET_A_SEMI + OSC_B_OFFSET && OFFSET_B_FINE == OFFSET_A_FINE + OSC_B_OFFSET &&
           OFFSET_B_POS == OFFSET_A_POS + OSC_B_OFFSET && OFFSET_B_AMT == OFFSET_A_AMT + OSC_B_OFFSET &&
           OFFSET_B_LEVEL == OFFSET_A_LEVEL + OSC_B_OFFSET && OFFSET_B_UNISON == OFFSET_A_UNISON + OSC_B_OFFSET &&
           OFFSET_B_RANGE == OFFSET_A_RANGE + OSC_B_OFFSET && OFFSET_B_DETUNE == OFFSET_A_DETUNE + OSC_B_OFFSET &&
           OFFSET_B_BLEND == OFFSET_A_BLEND + OSC_B_OFFSET && OFFSET_B_WIDTH == OFFSET_A_WIDTH + OSC_B_OFFSET &&
           OFFSET_B_PAN == OFFSET_A_PAN + OSC_B_OFFSET && OFFSET_B_PHASE == OFFSET_A_PHASE + OSC_B_OFFSET &&
           OFFSET_B_RAND == OFFSET_A_RAND + OSC_B_OFFSET;
}
static_assert(b_fields_follow_a(), "oscillator B's fields must lie OSC_B_OFFSET after A's");

constexpr int32_t OF_SUB_SHAPE = OFFSET_SUB_SHAPE;      // u8
constexpr int32_t OF_SUB_OCT = OFFSET_SUB_OCT;          // s8 -4..4
constexpr int32_t OF_SUB_LEVEL = OFFSET_SUB_LEVEL;      // u16
constexpr int32_t OF_NOISE_COLOR = OFFSET_NOISE_COLOR;  // u8
constexpr int32_t OF_NOISE_LEVEL = OFFSET_NOISE_LEVEL;  // u16
constexpr int32_t OF_NOISE_PITCH = OFFSET_NOISE_PITCH;  // u16, 0x8000 plays one value per sample
constexpr int32_t OF_FILTER_A = OFFSET_FILTER_A;        // u8 routing switches: 0 sends the source to the dry bus
constexpr int32_t OF_FILTER_B = OFFSET_FILTER_B;
constexpr int32_t OF_FILTER_N = OFFSET_FILTER_N;
constexpr int32_t OF_FILTER_S = OFFSET_FILTER_S;
constexpr int32_t OF_VOICES = OFFSET_VOICES;            // u8 voice-control steps, 1..8 active
constexpr int32_t OF_V1_TUNE = OFFSET_V1_TUNE;          // s8 x 8
constexpr int32_t OF_V1_PAN = OFFSET_V1_PAN;            // s8 x 8
constexpr int32_t OF_RAND_TUNE = OFFSET_RAND_TUNE;      // u16
constexpr int32_t OF_RAND_PAN = OFFSET_RAND_PAN;        // u16
constexpr int32_t OF_RAND_VOL = OFFSET_RAND_VOL;        // u16
static_assert(OFFSET_V8_TUNE == OF_V1_TUNE + 7 && OFFSET_V8_PAN == OF_V1_PAN + 7,
              "the eight voices' tunes and pans must each lie in a row");

// Fields at byte offset `at` (the patch_read.h readers take a parameter number instead).
inline uint32_t field_u8(const uint8_t* p, int32_t at) { return p[at]; }
inline int32_t field_s8(const uint8_t* p, int32_t at) { return int8_t(p[at]); }
inline uint32_t field_u16(const uint8_t* p, int32_t at) { return get_u16(p + at); }
