// Bank-slot records: a sound of the device's bank or the page's library, with its name, category,
// patch records and the sequencer lanes that follow them. Written as version 3; versions 1 and 2
// are read. The page and the device share this reader and writer.
#pragma once

#include <stdint.h>

constexpr int32_t BANK_SLOT_MAX_BYTES = 1024;
constexpr int32_t BANK_SLOT_NAME_CHARS = 16;
constexpr int32_t BANK_SLOT_HEADER_BYTES = 20;  // version 3: version, category, name, patch length

struct BankSlot {
    uint8_t version;
    uint8_t category;                     // 0..6 as the factory presets count them
    char name[BANK_SLOT_NAME_CHARS + 1];  // cleaned, NUL-terminated
    const uint8_t* patch;                 // points into the record read
    int32_t patch_bytes;
    const uint8_t* lanes;                 // the bytes after the patch, when any
    int32_t lanes_bytes;
};

// Reads the n bytes of a record. False when they are not a record: a version of 0 or above 3, too
// short for its header, longer than a record may be, a category beyond the list, or a stated
// patch length that runs past the record.
bool bank_slot_read(const uint8_t* bytes, int32_t n, BankSlot* out);

// A slot that holds no patch and is named INIT.
bool bank_slot_is_init(const BankSlot& slot);

// Writes a version 3 record of the cleaned name, the category (clamped to 0..6), the patch and the
// lanes to `out` (room for `room` bytes). Returns its length, or 0 when it would not fit in
// `room` or in a record.
int32_t bank_slot_write(const char* name, int32_t category, const uint8_t* patch, int32_t patch_bytes,
                        const uint8_t* lanes, int32_t lanes_bytes, uint8_t* out, int32_t room);

// The cleaned form of up to `n` characters of a name (stopping at a NUL): upper case, every
// character outside 0x20..0x7E a space, at most 16 characters, no trailing spaces.
void bank_slot_clean_name(const char* name, int32_t n, char out[BANK_SLOT_NAME_CHARS + 1]);
