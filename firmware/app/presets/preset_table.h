// The factory preset table: names, categories and where each preset's stream lies in the data.
#pragma once

#include <stdint.h>

constexpr int32_t PRESET_COUNT = 100;
constexpr int32_t PRESET_CATEGORIES = 7;  // BASS, LEAD, MISC, PAD, PLUCK, SEQ, SYNTH

struct PresetEntry {
    const char* name;
    uint8_t category;
    uint16_t offset;  // byte offset of the stream in the data block
    uint16_t count;   // (parameter, value) pairs
};

// Entry i; i must be below PRESET_COUNT.
const PresetEntry& preset_entry(int32_t i);
const uint8_t* preset_data();
int32_t preset_data_bytes();
