// The three user wavetable banks: their memory, the "VNWT" image check and the table directory.
#pragma once

#include <stdint.h>

constexpr int32_t USER_BANKS = 3;
constexpr int32_t BANK_BYTES = 0x14000;       // one bank image slot, 81,920 bytes
constexpr int32_t BANK_HEADER_BYTES = 224;
constexpr int32_t BANK_DATA_OFFSET = 512;     // the tables' data follows the header here
constexpr int32_t BANK_DATA_MAX = BANK_BYTES - BANK_DATA_OFFSET;
constexpr int32_t BANK_TABLES = 16;
constexpr int32_t BANK_TABLE_MAX_FRAMES = 256;  // listed; only up to 64 frames play
constexpr int32_t USER_NAME_CHARS = 5;
constexpr int32_t BANK_NAME_CHARS = 8;

// Reads n bytes of bank b from `offset`; false when it cannot (then nothing is promised in `out`).
using BankReader = bool (*)(int32_t bank, int32_t offset, uint8_t* out, int32_t n);
// The reader the scan and the loader use; by default the banks' own memory below.
void user_banks_set_reader(BankReader reader);
bool user_bank_read(int32_t bank, int32_t offset, uint8_t* out, int32_t n);

// Memory of bank b (0..2), BANK_BYTES long; null for other b.
uint8_t* user_bank_memory(int32_t b);

// Clears the three banks' memory and directories.
void user_banks_reset();

// Checks bank b's image and re-reads its directory; returns its table count (0 when the image is
// empty or invalid, or b is not 0..2, in which case nothing changes).
int32_t user_bank_scan(int32_t b);

// Advances with every scan of bank b: a slot loaded from an older generation reloads.
uint32_t user_bank_generation(int32_t b);

// CRC-32 of the zlib polynomial (reflected 0xEDB88320, initial and final XOR 0xFFFFFFFF),
// continued from `crc` (start with 0).
uint32_t crc32_update(uint32_t crc, const uint8_t* bytes, int32_t n);

// The directory, by table number 64..111. A listed table of more than 64 frames has 0 frames.
bool user_table_listed(int32_t t);
const char* user_table_listed_name(int32_t t);  // "" when not listed
int32_t user_table_playable_frames(int32_t t);
// Bank of table t and the offset of its data in the bank image.
int32_t user_table_bank(int32_t t);
int32_t user_table_image_offset(int32_t t);
const char* user_bank_name(int32_t b);
