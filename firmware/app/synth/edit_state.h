// The edited sound: patch image, global settings, change marks and the two counters.
#pragma once

#include <stdint.h>

#include "bytes.h"
#include "param_table.h"

struct EditState {
    uint8_t image[PATCH_BYTES];
    int32_t tempo;                    // BPM, TEMPO_MIN..TEMPO_MAX
    int32_t click;                    // 0 OFF, 1 ON, 2 REC
    int32_t settings[SETTING_COUNT];  // device settings by their field index
    uint32_t marks[(PARAM_COUNT + 31) / 32];
    uint32_t change_counter;          // advances with every write
    uint32_t generation;              // advances when the whole patch is replaced
};

EditState& edit();

// Global values as the engine starts: TEMPO 120, CLICK REC, BEND_RANGE 2 st, other settings 0.
void edit_reset_globals();
// Patch image back to the default sound.
void edit_load_default_image();

void mark_changed(int32_t p);  // sets p's mark and advances the counter
void bump_changes();           // advances the counter without a mark
void clear_mark(int32_t p);
bool is_marked(int32_t p);
void mark_all();
void clear_all_marks();

// The scalar field of a patch parameter read as an integer (signed kinds sign-extended).
int32_t field_get(const ParamDesc& d);
void field_put(const ParamDesc& d, int32_t v);
inline uint8_t patch_byte(int32_t offset) { return edit().image[offset]; }
