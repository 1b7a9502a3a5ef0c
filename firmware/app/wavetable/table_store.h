// The two oscillator table slots and their incremental loader.
#pragma once

#include <stdint.h>

#include "table_slot.h"

constexpr int32_t TABLE_SLOTS = 2;
constexpr int32_t COPY_BYTES_PER_STEP = 1024;  // user tables come in pieces this big
constexpr int32_t OWN_TABLE_FRAMES_MAX = TABLE_MAX_FRAMES;
// Patch offsets the loader reads per slot: the TABLE field (u16) and the harmonics block.
// Checked against params.def by the synthesizer.
constexpr int32_t TABLE_FIELD_OFFSET[TABLE_SLOTS] = {0, 26};
constexpr int32_t HARM_FIELD_OFFSET[TABLE_SLOTS] = {52, 112};

// Empties both slots and the user banks: the store as the engine starts.
void table_store_reset();

// One loader step for slot osc (0 A, 1 B) towards the table `patch` (an image) names for it.
// Returns true when the slot is settled: it holds that table complete, or the table cannot load
// (no frames, or a user table whose bank cannot be read) and nothing is left to do.
bool table_loader_step(int32_t osc, const uint8_t* patch);
// One step of each slot; true when both are settled (sp_poll).
bool table_store_poll(const uint8_t* patch);

// The table complete in slot osc, -1 while none or while it builds (also for a bad osc).
int32_t table_slot_complete(int32_t osc);
// Whether slot osc can play table t now: its frames are t's (complete, or being refreshed in place
// after an edit of the oscillator's harmonics). The oscillator's fade follows this.
bool table_slot_ready(int32_t osc, int32_t t);
// The slot whose playable frames are table t, -1 none.
int32_t table_slot_holding(int32_t t);
