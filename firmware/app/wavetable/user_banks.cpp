// User wavetable banks: "VNWT" images in three memory slots, checked and listed by table number.
#include "user_banks.h"

#include "bytes.h"
#include "table_numbers.h"
#include "table_slot.h"

namespace {

// Keeps a directory of the wavetables in each bank image and serves it by table number. A scan
// reads the image through the current reader, checks header and data CRC, and fills the directory
// only once both pass; the lookups then read that directory, not the image. Each scan or reset
// advances the bank's generation, by which a loader notices that its source changed. Writing to
// bank memory alone updates neither, so a scan must follow.
constexpr int32_t kVersion = 1;
constexpr int32_t kEntryBytes = 12;
constexpr int32_t kFirstEntry = 32;
constexpr int32_t kCrcPiece = 256;

struct UserEntry {
    char name[USER_NAME_CHARS + 1];
    bool listed;
    uint16_t frames;  // as listed, 1..256
    int32_t offset;   // of the data, from BANK_DATA_OFFSET
};

struct BankDirectory {
    char name[BANK_NAME_CHARS + 1];
    int32_t count;
    uint32_t generation;
    UserEntry entry[BANK_TABLES];
};

uint8_t g_memory[USER_BANKS][BANK_BYTES];
BankDirectory g_directory[USER_BANKS];

bool read_memory(int32_t bank, int32_t offset, uint8_t* out, int32_t n) {
    // Comparing with BANK_BYTES - n avoids overflow in offset + n; an n above BANK_BYTES makes the
    // right side negative, so every offset is refused.
    if (uint32_t(bank) >= uint32_t(USER_BANKS) || offset < 0 || n < 0 || offset > BANK_BYTES - n) return false;
    const uint8_t* from = g_memory[bank] + offset;
    for (int32_t i = 0; i < n; ++i) out[i] = from[i];
    return true;
}

// Never null, since the setter puts read_memory back for a null reader. Changing it leaves the
// directories as they are until the next scan.
BankReader g_reader = read_memory;

// Runs four bit steps of the reflected CRC for one nibble, so the table has 16 words instead of
// 256.
constexpr uint32_t crc_nibble(uint32_t i) {
    uint32_t c = i;
    for (int32_t k = 0; k < 4; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    return c;
}

static_assert(USER_TABLES == USER_BANKS * BANK_TABLES, "the user tables are the banks' tables");

constexpr uint32_t kCrcNibble[16] = {
    crc_nibble(0), crc_nibble(1), crc_nibble(2), crc_nibble(3), crc_nibble(4), crc_nibble(5),
    crc_nibble(6), crc_nibble(7), crc_nibble(8), crc_nibble(9), crc_nibble(10), crc_nibble(11),
    crc_nibble(12), crc_nibble(13), crc_nibble(14), crc_nibble(15),
};

// Printable ASCII kept, anything else becomes 0.
char name_char(uint8_t c) { return c >= 0x20 && c <= 0x7e ? char(c) : 0; }

// Leaves generation alone, so that the count keeps advancing across scans and resets.
void clear_directory(BankDirectory* d) {
    for (int32_t i = 0; i <= BANK_NAME_CHARS; ++i) d->name[i] = 0;
    d->count = 0;
    for (UserEntry& e : d->entry) {
        for (char& c : e.name) c = 0;
        e.listed = false;
        e.frames = 0;
        e.offset = 0;
    }
}

bool header_valid(const uint8_t* h) {
    if (h[0] != 'V' || h[1] != 'N' || h[2] != 'W' || h[3] != 'T') return false;
    if (get_u16(h + 4) != uint32_t(kVersion)) return false;
    const uint32_t count = h[6];
    const uint32_t length = get_u32(h + 16);
    if (count < 1 || count > uint32_t(BANK_TABLES) || length > uint32_t(BANK_DATA_MAX)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = h + kFirstEntry + kEntryBytes * i;
        const uint32_t frames = get_u16(e + 6);
        const uint32_t offset = get_u32(e + 8);
        // Refusing offset > length here keeps the unsigned subtraction below from wrapping.
        if (frames < 1 || frames > uint32_t(BANK_TABLE_MAX_FRAMES) || offset > length) return false;
        // A frame takes 544 bytes, so 64 frames need 34,816 of the at most 81,408 data bytes.
        if (length - offset < frames * uint32_t(FRAME_BYTES)) return false;
    }
    return true;
}

bool data_crc_matches(int32_t b, uint32_t length, uint32_t expected) {
    uint8_t piece[kCrcPiece];
    uint32_t crc = 0;
    for (uint32_t at = 0; at < length; at += kCrcPiece) {
        // The last piece may be short: 600 bytes are read as 256, 256 and 88.
        int32_t n = int32_t(length - at < uint32_t(kCrcPiece) ? length - at : kCrcPiece);
        if (!g_reader(b, BANK_DATA_OFFSET + int32_t(at), piece, n)) return false;
        crc = crc32_update(crc, piece, n);
    }
    return crc == expected;
}

const UserEntry* entry_of(int32_t t) {
    if (!is_user_table(t)) return nullptr;
    const int32_t i = t - FIRST_USER_TABLE;
    // Table 85 gives i = 21, which is bank 1, entry 5.
    const UserEntry& e = g_directory[i / BANK_TABLES].entry[i % BANK_TABLES];
    return e.listed ? &e : nullptr;
}

}  // namespace

void user_banks_set_reader(BankReader reader) { g_reader = reader ? reader : read_memory; }

// Arguments pass through unchecked, so an installed reader must itself refuse ranges it cannot
// serve.
bool user_bank_read(int32_t bank, int32_t offset, uint8_t* out, int32_t n) { return g_reader(bank, offset, out, n); }

uint8_t* user_bank_memory(int32_t b) { return uint32_t(b) < uint32_t(USER_BANKS) ? g_memory[b] : nullptr; }

void user_banks_reset() {
    for (int32_t b = 0; b < USER_BANKS; ++b) {
        for (int32_t i = 0; i < BANK_BYTES; ++i) g_memory[b][i] = 0;
        clear_directory(&g_directory[b]);
        ++g_directory[b].generation;
    }
}

uint32_t crc32_update(uint32_t crc, const uint8_t* bytes, int32_t n) {
    // Undoes the final inversion of the previous call, so pieces fed in order give the same CRC as
    // one run.
    uint32_t c = ~crc;
    for (int32_t i = 0; i < n; ++i) {
        c ^= bytes[i];
        c = (c >> 4) ^ kCrcNibble[c & 15];
        c = (c >> 4) ^ kCrcNibble[c & 15];
    }
    return ~c;
}

int32_t user_bank_scan(int32_t b) {
    if (uint32_t(b) >= uint32_t(USER_BANKS)) return 0;
    BankDirectory& d = g_directory[b];
    clear_directory(&d);
    // Advances even if the image turns out invalid, so a slot loaded from the old contents does
    // not keep them.
    ++d.generation;
    uint8_t h[BANK_HEADER_BYTES];
    if (!g_reader(b, 0, h, BANK_HEADER_BYTES) || !header_valid(h)) return 0;
    if (!data_crc_matches(b, get_u32(h + 16), get_u32(h + 20))) return 0;
    // A character turned into 0 ends the name early: 'A', 'B', 0x07, 'C' reads as "AB".
    for (int32_t i = 0; i < BANK_NAME_CHARS; ++i) d.name[i] = name_char(h[8 + i]);
    d.count = h[6];
    for (int32_t i = 0; i < d.count; ++i) {
        const uint8_t* e = h + kFirstEntry + kEntryBytes * i;
        UserEntry& u = d.entry[i];
        for (int32_t k = 0; k < USER_NAME_CHARS; ++k) u.name[k] = name_char(e[k]);
        u.name[USER_NAME_CHARS] = 0;
        u.frames = uint16_t(get_u16(e + 6));
        u.offset = int32_t(get_u32(e + 8));
        u.listed = true;
    }
    return d.count;
}

uint32_t user_bank_generation(int32_t b) { return uint32_t(b) < uint32_t(USER_BANKS) ? g_directory[b].generation : 0; }

bool user_table_listed(int32_t t) { return entry_of(t) != nullptr; }

const char* user_table_listed_name(int32_t t) {
    const UserEntry* e = entry_of(t);
    // Points into the directory, so the next scan or reset of that bank changes the text behind
    // it.
    return e ? e->name : "";
}

int32_t user_table_playable_frames(int32_t t) {
    const UserEntry* e = entry_of(t);
    // A slot's buffer holds TABLE_MAX_FRAMES frames; the loader copies as many as this returns, so
    // a larger count would overrun it.
    return e && e->frames <= TABLE_MAX_FRAMES ? e->frames : 0;
}

int32_t user_table_bank(int32_t t) { return is_user_table(t) ? (t - FIRST_USER_TABLE) / BANK_TABLES : -1; }

int32_t user_table_image_offset(int32_t t) {
    const UserEntry* e = entry_of(t);
    // Entry offsets count from the data area: a stored 34,816 becomes 35,328 in the image.
    return e ? BANK_DATA_OFFSET + e->offset : -1;
}

const char* user_bank_name(int32_t b) { return uint32_t(b) < uint32_t(USER_BANKS) ? g_directory[b].name : ""; }
