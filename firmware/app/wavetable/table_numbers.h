// The ranges of table numbers: factory, generated, user and the oscillators' own tables.
#pragma once

#include <stdint.h>

constexpr int32_t FACTORY_TABLES = 58;
constexpr int32_t AUTOMATON_TABLES = 6;
constexpr int32_t FIRST_AUTOMATON_TABLE = FACTORY_TABLES;
constexpr int32_t FIRST_USER_TABLE = FIRST_AUTOMATON_TABLE + AUTOMATON_TABLES;  // 64
constexpr int32_t USER_TABLES = 48;           // 3 banks of 16
constexpr int32_t FIRST_OWN_TABLE = FIRST_USER_TABLE + USER_TABLES;  // 112 + oscillator: its own harmonic table

inline bool is_factory_table(int32_t t) { return uint32_t(t) < uint32_t(FACTORY_TABLES); }
inline bool is_automaton_table(int32_t t) { return t >= FIRST_AUTOMATON_TABLE && t < FIRST_USER_TABLE; }
inline bool is_user_table(int32_t t) { return t >= FIRST_USER_TABLE && t < FIRST_OWN_TABLE; }
