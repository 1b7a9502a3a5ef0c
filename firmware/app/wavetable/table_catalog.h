// Names and frame counts of the tables the oscillators can name, and the ranges of table numbers.
#pragma once

#include <stdint.h>

constexpr int32_t FACTORY_TABLES = 58;
constexpr int32_t AUTOMATON_TABLES = 6;
constexpr int32_t FIRST_AUTOMATON_TABLE = 58;
constexpr int32_t FIRST_USER_TABLE = 64;
constexpr int32_t USER_TABLES = 48;           // 3 banks of 16
constexpr int32_t FIRST_OWN_TABLE = 112;      // 112 + oscillator: its own harmonic table

bool is_factory_table(int32_t t);
bool is_automaton_table(int32_t t);
bool is_user_table(int32_t t);

// Factory and automaton tables: their name and frame count; "" and 0 for other numbers.
const char* table_builtin_name(int32_t t);
int32_t table_builtin_frames(int32_t t);

// User tables 64..111 as the scanned banks list them (a listed table of more than 64 frames has 0).
bool user_table_loaded(int32_t t);
const char* user_table_name(int32_t t);
int32_t user_table_frames(int32_t t);
