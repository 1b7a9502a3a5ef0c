// Names and frame counts of the tables the oscillators can name.
#pragma once

#include <stdint.h>

#include "table_numbers.h"

// Factory and automaton tables: their name and frame count; "" and 0 for other numbers.
const char* table_builtin_name(int32_t t);
int32_t table_builtin_frames(int32_t t);

// User tables 64..111 as the scanned banks list them (a listed table of more than 64 frames has 0).
bool user_table_loaded(int32_t t);
const char* user_table_name(int32_t t);
int32_t user_table_frames(int32_t t);
