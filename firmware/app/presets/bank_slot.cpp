// Bank-slot records: reading versions 1 to 3, writing version 3.
#include "bank_slot.h"

#include "bytes.h"
#include "preset_table.h"

namespace {

// Parses a record into a BankSlot whose patch and lanes point into the caller's bytes, and builds
// new records in the caller's buffer. Reading maps older layouts and category numbers to the
// current ones. Both directions clean the name the same way, so a name survives a write and a read
// unchanged once cleaned.
constexpr uint8_t kVersion = 3;
constexpr int32_t kNameOffset = 2;
constexpr int32_t kLengthOffset = 18;
constexpr int32_t kVersion1Header = 18;
// Versions 1 and 2 knew four categories: BASS, SYNTH, PAD, SEQ.
const uint8_t kOldCategories[4] = {0, 6, 3, 5};

char clean_char(char c) {
    if (c >= 'a' && c <= 'z') return char(c - 'a' + 'A');
    return c >= 0x20 && c <= 0x7e ? c : ' ';
}

}  // namespace

// Trimming follows cleaning, so a trailing tab, by then a space, goes too: "Pad 1" plus a tab
// gives "PAD 1". A blank name gives an empty string.
void bank_slot_clean_name(const char* name, int32_t n, char out[BANK_SLOT_NAME_CHARS + 1]) {
    int32_t length = 0;
    for (; length < n && length < BANK_SLOT_NAME_CHARS && name[length] != 0; ++length) out[length] = clean_char(name[length]);
    while (length > 0 && out[length - 1] == ' ') --length;
    out[length] = 0;
}

// Every check comes before the first write to out, so a false return leaves it untouched.
bool bank_slot_read(const uint8_t* bytes, int32_t n, BankSlot* out) {
    if (n < kVersion1Header || n > BANK_SLOT_MAX_BYTES) return false;
    const uint8_t version = bytes[0];
    if (version == 0 || version > kVersion) return false;
    // Version 1 states no patch length: all bytes from 18 on are patch, and the lanes come out
    // empty.
    int32_t patch_start = kVersion1Header;
    int32_t patch_bytes = n - kVersion1Header;
    if (version >= 2) {
        if (n < BANK_SLOT_HEADER_BYTES) return false;
        patch_start = BANK_SLOT_HEADER_BYTES;
        patch_bytes = int32_t(get_u16(bytes + kLengthOffset));
        // Keeps lanes_bytes below from going negative.
        if (patch_bytes > n - BANK_SLOT_HEADER_BYTES) return false;
    }
    // The mask keeps the index inside the four-entry table; old category 1 becomes 6.
    const uint8_t category = version == kVersion ? bytes[1] : kOldCategories[bytes[1] & 3];
    if (category >= PRESET_CATEGORIES) return false;
    out->version = version;
    out->category = category;
    bank_slot_clean_name(reinterpret_cast<const char*>(bytes + kNameOffset), BANK_SLOT_NAME_CHARS, out->name);
    out->patch = bytes + patch_start;
    out->patch_bytes = patch_bytes;
    out->lanes = bytes + patch_start + patch_bytes;
    out->lanes_bytes = n - patch_start - patch_bytes;
    return true;
}

bool bank_slot_is_init(const BankSlot& slot) {
    const char* init = "INIT";
    // The fifth comparison takes in the terminating NUL, so "INIT2" does not match.
    for (int32_t i = 0; i < 5; ++i)
        if (slot.name[i] != init[i]) return false;
    return slot.patch_bytes == 0;
}

int32_t bank_slot_write(const char* name, int32_t category, const uint8_t* patch, int32_t patch_bytes,
                        const uint8_t* lanes, int32_t lanes_bytes, uint8_t* out, int32_t room) {
    if (patch_bytes < 0 || lanes_bytes < 0) return 0;
    const int32_t length = BANK_SLOT_HEADER_BYTES + patch_bytes + lanes_bytes;
    if (length > BANK_SLOT_MAX_BYTES || length > room) return 0;
    char clean[BANK_SLOT_NAME_CHARS + 1];
    bank_slot_clean_name(name, BANK_SLOT_NAME_CHARS, clean);
    out[0] = kVersion;
    out[1] = uint8_t(clamp_i32(category, 0, PRESET_CATEGORIES - 1));
    // Zeroes mark the end of a short name; a 16-character name fills the field with no NUL.
    fill_bytes(out + kNameOffset, 0, BANK_SLOT_NAME_CHARS);
    for (int32_t i = 0; clean[i] != 0; ++i) out[kNameOffset + i] = uint8_t(clean[i]);
    put_u16(out + kLengthOffset, uint32_t(patch_bytes));
    copy_bytes(out + BANK_SLOT_HEADER_BYTES, patch, patch_bytes);
    copy_bytes(out + BANK_SLOT_HEADER_BYTES + patch_bytes, lanes, lanes_bytes);
    return length;
}
