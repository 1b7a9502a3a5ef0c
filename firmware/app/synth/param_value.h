// Parameter values: knob values, plain values (x100), detents and the rules that follow a write.
#pragma once

#include <stdint.h>

int32_t param_steps(int32_t p);
const char* param_choice_name(int32_t p, int32_t i);

int32_t param_value(int32_t p);                  // knob value 0..65535
bool param_set_value(int32_t p, int32_t knob);   // false for kinds no knob can write
void param_set_plain(int32_t p, int32_t plain);  // plain value x100
int32_t param_get_plain(int32_t p);              // NO_PLAIN where none exists
void param_adjust(int32_t p, int32_t detents);

// The plain value a global parameter (TEMPO, CLICK, settings) holds.
int32_t global_plain(int32_t p);
// Sets an oscillator's TABLE NAME from its TABLE (A_TABLE or B_TABLE): a user table's first five
// characters, else empty; marks the name when it changed.
void sync_table_name(int32_t table_param);
// The tempo-division step a synced rate parameter's field stands for (0..divisions-1).
int32_t rate_step(int32_t p);
// Whether a rate parameter currently counts tempo divisions.
bool rate_synced(int32_t p);

// Positions of the TABLE list of oscillator `osc`: factory, generated, loaded user tables, own table.
int32_t table_steps();
int32_t table_position(int32_t osc, int32_t table);
int32_t table_at_position(int32_t osc, int32_t position);
