// The 51 scales notes are corrected to or masked by: which semitones above the key are in each.
#pragma once

#include <stdint.h>

constexpr int32_t SCALE_COUNT = 51;
constexpr int32_t SCALE_KEY_NONE = 0;     // "--"
constexpr int32_t SCALE_KEY_MASTER = 13;  // follows a master key the engine does not have: no scale
constexpr uint32_t ALL_PITCH_CLASSES = 0xfff;

// The note a played note sounds as in the scale of key (1..12 for C..B) and scale (0..50): in
// the scale it stays, outside it moves down to the nearest note in the scale; -1 when that would
// fall below note 0. Any other key or scale leaves the note (clamped to 0..127) unchanged.
int32_t scale_correct(int32_t note, int32_t key, int32_t scale);
// The pitch classes of the scale (bit p for pitch class p, C = 0); all twelve without a scale.
uint32_t scale_mask(int32_t key, int32_t scale);
