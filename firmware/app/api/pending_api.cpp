// Entry points of the families the engine does not build yet. Each answers what an engine without
// that family has: no factory presets, nothing loaded; none has side effects.
#include "vorna_engine.h"

int32_t sw_preset_count(void) { return 0; }
const char* sw_preset_name(int32_t) { return ""; }
int32_t sw_preset_category(int32_t) { return 0; }
void sw_preset_load(int32_t) {}
