// Entry points of the factory presets.
#include "vorna_engine.h"

#include "presets/preset_load.h"
#include "presets/preset_table.h"

namespace {

// Answers factory preset queries by index; the unsigned compare also turns away negatives, so a
// bad index reads as an empty name and category 0.
bool preset_valid(int32_t i) { return uint32_t(i) < uint32_t(PRESET_COUNT); }

}  // namespace

int32_t sw_preset_count(void) { return PRESET_COUNT; }
const char* sw_preset_name(int32_t i) { return preset_valid(i) ? preset_entry(i).name : ""; }
int32_t sw_preset_category(int32_t i) { return preset_valid(i) ? preset_entry(i).category : 0; }
void sw_preset_load(int32_t i) { preset_load(i); }
