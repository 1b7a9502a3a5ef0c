// Names and frame counts of the tables the oscillators can name.
#include "table_catalog.h"

#include "user_banks.h"

namespace {

// Answers name and frame-count queries by table number. Factory and automaton numbers are looked
// up in constant arrays here, while user numbers are forwarded to the directory that a bank scan
// fills, so those answers can change at run time. The built-in lookups test the ranges in order
// and fall through to an empty name or 0 frames, so callers need no range check first.
struct CatalogEntry {
    const char* name;
    uint8_t frames;
};

// The table number is the index, so reordering or inserting entries would change which name and
// count a stored number gets.
const CatalogEntry kFactory[FACTORY_TABLES] = {
    {"DEFAULT", 9},
    {"BASIC SHAPES", 7},
    {"SAW>SQUARE", 64},
    {"MODEL D", 6},
    {"SOLINA VIOLA", 64},
    {"BIG SLAB", 64},
    {"808 SUB", 11},
    {"TRI SUB", 4},
    {"ACID", 40},
    {"4088", 16},
    {"BASIC MG", 64},
    {"JNO", 10},
    {"HARMONICS", 24},
    {"FFT ADD 3RDS", 16},
    {"LONGREECE", 64},
    {"REESE", 43},
    {"RAZOR", 3},
    {"SCREAM", 64},
    {"FMFM", 25},
    {"BASIC OPL", 8},
    {"DX BRASS 2", 64},
    {"FM PIANO", 2},
    {"MEMORY ORGAN", 8},
    {"HARDWARE", 64},
    {"MARIO", 4},
    {"YOY64", 64},
    {"MONSTER 1", 12},
    {"REESEY MESS", 14},
    {"BOWED METAL", 9},
    {"OOH YAH OO", 3},
    {"ICANHASKICK", 64},
    {"DUDA CHOIR", 38},
    {"P1 PACK 1", 61},
    {"P1 PACK 2", 36},
    {"PWM JUNO", 32},
    {"HARM SERIES", 24},
    {"MATRIXY C64", 32},
    {"PERFECT SQ", 32},
    {"SUBBASS 1", 12},
    {"PWM C64", 20},
    {"NATIVE CURSE", 20},
    {"BOTTLEBLOW", 16},
    {"DEBUSSY", 16},
    {"PWM MDC", 16},
    {"VINTAGESYNTH", 16},
    {"FFT ADD 4THS", 16},
    {"SWEEP20", 16},
    {"FRED BASS", 18},
    {"E YEAH", 15},
    {"FM SPLAT", 16},
    {"PRIME", 16},
    {"SAW ROUNDED", 16},
    {"FFT ADD 2NDS", 16},
    {"RETRO SPEAK", 16},
    {"NICE PLUGGER", 32},
    {"NU SKOOL RAV", 15},
    {"P1 PRESETS 1", 61},
    {"P1 PRESETS 2", 61},
};

const char* const kAutomatonNames[AUTOMATON_TABLES] = {
    "RULE 90", "RULE 90 ZOOM", "RULE 60 ROT", "RULE 150", "RULE 90 TWIN", "RULE 30",
};

constexpr int32_t kAutomatonFrames = 64;

}  // namespace

const char* table_builtin_name(int32_t t) {
    if (is_factory_table(t)) return kFactory[t].name;
    // Automaton numbers follow the factory ones: t = 60 gives index 60 - 58 = 2, "RULE 60 ROT".
    if (is_automaton_table(t)) return kAutomatonNames[t - FIRST_AUTOMATON_TABLE];
    return "";
}

int32_t table_builtin_frames(int32_t t) {
    if (is_factory_table(t)) return kFactory[t].frames;
    if (is_automaton_table(t)) return kAutomatonFrames;
    return 0;
}

// User tables as the scanned bank directories list them.
bool user_table_loaded(int32_t t) { return user_table_listed(t); }

const char* user_table_name(int32_t t) { return user_table_listed_name(t); }

// A table can be listed, with a name, and still have 0 frames here when it is too long to play.
int32_t user_table_frames(int32_t t) { return user_table_playable_frames(t); }
