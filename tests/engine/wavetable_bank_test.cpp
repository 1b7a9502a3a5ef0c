// User wavetable banks: the "VNWT" image check, the directory, loading user tables, names.
#include "wavetable_fixture.h"

#include <cstring>
#include <string>

#include "synth/edit_state.h"
#include "synth/synth.h"
#include "wavetable/table_catalog.h"
#include "wavetable/user_banks.h"

namespace {

using UserBanks = WavetableEngine;

// Builds bank images byte by byte, installs them and checks what the engine makes of them: which
// ones a scan accepts, how tables are numbered and named, and how their bytes reach an
// oscillator's slot. A load test installs and scans an image, names a table, then polls while the
// loader copies it. The scan comes first because a bank without a valid image lists no tables and
// a load from it never completes. Entry k of bank b is table 64 + 16 * b + k.
struct UserTable {
    std::string name;
    int frames;
    uint8_t fill;  // data byte i of the table is fill + i (mod 256)
};

// Works bit by bit, apart from the engine's crc32_update, so a mistake there is not repeated here.
// 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, which applies the
// polynomial without a branch.
uint32_t crc32_bitwise(const std::vector<uint8_t>& data, size_t from) {
    uint32_t c = 0xffffffffu;
    for (size_t i = from; i < data.size(); ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    put16(b, at, v & 0xffff);
    put16(b, at + 2, v >> 16);
}

// A bank image as the page writes it: header, entries, data, CRC.
std::vector<uint8_t> make_image(const std::string& bank_name, const std::vector<UserTable>& tables) {
    size_t length = 0;
    // A frame takes 544 bytes, the sum of its six level lengths. For kThree that makes 67 frames,
    // or 36448 bytes after the 512-byte header.
    for (const auto& t : tables) length += size_t(t.frames) * 544;
    std::vector<uint8_t> img(512 + length, 0);
    img[0] = 'V', img[1] = 'N', img[2] = 'W', img[3] = 'T';
    put16(img, 4, 1);
    img[6] = uint8_t(tables.size());
    for (size_t i = 0; i < bank_name.size() && i < 8; ++i) img[8 + i] = uint8_t(bank_name[i]);
    put32(img, 16, uint32_t(length));
    size_t offset = 0;
    for (size_t k = 0; k < tables.size(); ++k) {
        // An entry takes 12 bytes: name at 0, frame count at 6, data offset at 8. Byte 5 stays
        // zero, so a five-letter name still ends in one. Offsets count from the start of the data:
        // 0, 1088 and 35904 for kThree.
        const size_t e = 32 + 12 * k;
        for (size_t i = 0; i < tables[k].name.size() && i < 5; ++i) img[e + i] = uint8_t(tables[k].name[i]);
        put16(img, e + 6, uint32_t(tables[k].frames));
        put32(img, e + 8, uint32_t(offset));
        for (size_t i = 0; i < size_t(tables[k].frames) * 544; ++i) img[512 + offset + i] = uint8_t(tables[k].fill + i);
        offset += size_t(tables[k].frames) * 544;
    }
    put32(img, 20, crc32_bitwise(img, 512));
    return img;
}

void refresh_crc(std::vector<uint8_t>& img) { put32(img, 20, crc32_bitwise(img, 512)); }

// Installs an image into bank b the way a host does: zero-filled past its end, then scanned.
int install(int b, const std::vector<uint8_t>& img) {
    uint8_t* mem = sw_bank(b);
    // The zeros clear what a longer earlier image left behind. b must be 0 to 2, since sw_bank
    // gives null for other numbers.
    for (int i = 0; i < BANK_BYTES; ++i) mem[i] = i < int(img.size()) ? img[i] : 0;
    return sw_bank_scan(b);
}

const std::vector<UserTable> kThree = {{"SAW", 2, 10}, {"VOX", 64, 20}, {"BELL", 1, 30}};

TEST_F(UserBanks, CrcIsTheZlibOne) {
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // This is the standard CRC-32 check value for the digits 1 to 9. Passing an earlier result as
    // the first argument continues it.
    EXPECT_EQ(crc32_update(0, check, 9), 0xCBF43926u);
    EXPECT_EQ(crc32_update(crc32_update(0, check, 4), check + 4, 5), 0xCBF43926u) << "continued in pieces";
}

TEST_F(UserBanks, AValidImageIsScannedIntoTheDirectory) {
    EXPECT_EQ(install(1, make_image("MY BANK", kThree)), 3);
    EXPECT_STREQ(user_bank_name(1), "MY BANK");
    const struct { int table; const char* name; int frames; } listed[] = {
        {80, "SAW", 2}, {81, "VOX", 64}, {82, "BELL", 1},
    };
    for (const auto& l : listed) {
        EXPECT_TRUE(user_table_loaded(l.table));
        EXPECT_STREQ(user_table_name(l.table), l.name);
        EXPECT_EQ(sw_table_frames(l.table), l.frames);
    }
    for (int t : {64, 79, 83, 95, 96, 111}) {
        EXPECT_FALSE(user_table_loaded(t)) << t;
        EXPECT_EQ(sw_table_frames(t), 0) << t;
    }
}

TEST_F(UserBanks, CorruptImagesAreRefused) {
    const std::vector<uint8_t> good = make_image("B", kThree);
    struct Fault {
        const char* what;
        void (*spoil)(std::vector<uint8_t>&);
    };
    // The CRC covers only the bytes from 512 on, so a wrong magic, version, count or entry leaves
    // it matching and must be caught by its own check. The last table is one frame at 544 * 66, so
    // an offset one higher runs it a single byte past the data.
    const Fault faults[] = {
        {"bad magic", [](std::vector<uint8_t>& b) { b[3] = 'X'; refresh_crc(b); }},
        {"version 2", [](std::vector<uint8_t>& b) { b[4] = 2; }},
        {"count 0", [](std::vector<uint8_t>& b) { b[6] = 0; }},
        {"count 17", [](std::vector<uint8_t>& b) { b[6] = 17; }},
        {"length past the bank", [](std::vector<uint8_t>& b) { put32(b, 16, 0x14000 - 512 + 1); }},
        {"length short of the tables", [](std::vector<uint8_t>& b) { put32(b, 16, 544 * 67 - 1); }},
        {"CRC one bit off", [](std::vector<uint8_t>& b) { b[20] ^= 1; }},
        {"a data byte changed", [](std::vector<uint8_t>& b) { b[600] ^= 0x40; }},
        {"frames 0", [](std::vector<uint8_t>& b) { put16(b, 32 + 6, 0); }},
        {"frames 257", [](std::vector<uint8_t>& b) { put16(b, 32 + 12 + 6, 257); }},
        {"offset past the data", [](std::vector<uint8_t>& b) { put32(b, 32 + 24 + 8, 544 * 67 + 1); }},
        {"table running past the data", [](std::vector<uint8_t>& b) { put32(b, 32 + 24 + 8, 544 * 66 + 1); }},
        {"empty bank", [](std::vector<uint8_t>& b) { b.assign(b.size(), 0); }},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.what);
        // The good image goes in first each time, so the checks below also show that a refused
        // scan clears the earlier tables and bank name.
        ASSERT_EQ(install(0, good), 3);
        std::vector<uint8_t> bad = good;
        fault.spoil(bad);
        EXPECT_EQ(install(0, bad), 0);
        for (int t = 64; t < 80; ++t) EXPECT_FALSE(user_table_loaded(t)) << t;
        EXPECT_STREQ(user_bank_name(0), "");
    }
}

TEST_F(UserBanks, BankNumbersOutOfRangeChangeNothing) {
    ASSERT_EQ(install(2, make_image("KEEP", kThree)), 3);
    for (int b : {-1, 3, 4, INT32_MAX, INT32_MIN}) {
        EXPECT_EQ(sw_bank(b), nullptr) << b;
        EXPECT_EQ(sw_bank_scan(b), 0) << b;
    }
    EXPECT_EQ(sw_table_frames(96), 2);
    EXPECT_STREQ(user_bank_name(2), "KEEP");
}

TEST_F(UserBanks, ATableOfMoreThan64FramesIsListedButNeverPlays) {
    ASSERT_EQ(install(0, make_image("BIG", {{"HUGE", 65, 0}, {"OK", 3, 0}})), 2);
    EXPECT_TRUE(user_table_loaded(64));
    // The frame count reads 0, as for a table that is not there, so naming it starts no load and
    // the first poll already reports settled.
    EXPECT_EQ(sw_table_frames(64), 0);
    EXPECT_EQ(sw_table_frames(65), 3);
    name_table(0, 64);
    EXPECT_EQ(poll_until_settled(100), 1) << "nothing to do";
    EXPECT_EQ(sw_slot_table(0), -1);
    EXPECT_EQ(table_slot(0).frames, 0);
}

TEST_F(UserBanks, AUserTableIsCopiedAPieceAtATime) {
    ASSERT_EQ(install(0, make_image("U", kThree)), 3);
    name_table(0, 65);  // "VOX": 64 frames, 34,816 bytes
    // 34816 bytes make exactly 34 pieces of 1024; adding 1023 rounds a partial piece up.
    const int pieces = (64 * 544 + 1023) / 1024;
    EXPECT_EQ(poll_until_settled(100), pieces);
    EXPECT_EQ(sw_slot_table(0), 65);
    const TableSlotView& v = table_slot(0);
    EXPECT_EQ(v.frames, 64);
    EXPECT_EQ(v.scale_q12, 4096);
    const uint8_t* data = reinterpret_cast<const uint8_t*>(v.data);
    for (int i = 0; i < 64 * 544; ++i) ASSERT_EQ(data[i], uint8_t(20 + i)) << i;
    EXPECT_EQ(sw_table_edges(65, 0, nullptr, 0), 0);
}

TEST_F(UserBanks, AnEmptyBankNeverCompletesItsTable) {
    name_table(1, 70);
    EXPECT_EQ(poll_until_settled(10), 1);
    EXPECT_EQ(sw_slot_table(1), -1);
    EXPECT_EQ(sw_table_frames(70), 0);
}

bool g_fail_reads = false;
// With the flag up, refuses reads that start at byte 2560 or later. Table 65 begins at 512 + 1088
// = 1600, so its first 1024-byte piece succeeds and the next, at 2624, fails: the load breaks off
// midway.
bool flaky_reader(int32_t bank, int32_t offset, uint8_t* out, int32_t n) {
    if (g_fail_reads && offset >= 512 + 2048) return false;
    const uint8_t* mem = user_bank_memory(bank);
    if (!mem || offset < 0 || offset + n > BANK_BYTES) return false;
    for (int i = 0; i < n; ++i) out[i] = mem[offset + i];
    return true;
}

TEST_F(UserBanks, AFailedReadAbandonsTheLoad) {
    user_banks_set_reader(flaky_reader);
    ASSERT_EQ(install(0, make_image("U", kThree)), 3);
    g_fail_reads = true;
    name_table(0, 65);
    EXPECT_LE(poll_until_settled(100), 4);
    EXPECT_EQ(sw_slot_table(0), -1);
    EXPECT_EQ(table_slot(0).frames, 0);
    g_fail_reads = false;
    user_banks_set_reader(nullptr);
}

TEST_F(UserBanks, ARescanReloadsTheTableAnOscillatorHolds) {
    ASSERT_EQ(install(0, make_image("U", {{"ONE", 1, 5}})), 1);
    name_table(0, 64);
    poll_until_settled(10);
    ASSERT_EQ(uint8_t(table_slot(0).data[0]), 5);
    // The table number stays 64 and nothing is named again, so the rescan alone has to trigger the
    // reload. One frame is less than a piece, hence one poll.
    ASSERT_EQ(install(0, make_image("U", {{"ONE", 1, 99}})), 1);
    EXPECT_EQ(poll_until_settled(10), 1);
    EXPECT_EQ(sw_slot_table(0), 64);
    EXPECT_EQ(uint8_t(table_slot(0).data[0]), 99);
}

void set_table_name(int osc, const char* name) {
    // The id does not fit the record's id byte, so the record uses id 255 and carries the real id
    // less 255 as its first data byte. The length 7 counts that byte and six of zero-padded name.
    std::vector<uint8_t> rec = {255, 7, uint8_t((osc ? B_TABLE_NAME : A_TABLE_NAME) - 255)};
    for (int i = 0; i < 6; ++i) rec.push_back(uint8_t(i < int(std::strlen(name)) ? name[i] : 0));
    ASSERT_EQ(sw_apply(Engine::put(rec), 0), 0);
    sw_publish();
}

int table_of(int osc) { return int(get_u16(edit().image + (osc ? 26 : 0))); }

TEST_F(UserBanks, TablesFollowTheirNameToTheHighestMatch) {
    ASSERT_EQ(install(0, make_image("A", {{"SAW", 1, 0}, {"PAD", 1, 0}, {"SAW", 2, 0}})), 3);
    // SAWS becomes table 80, above both SAWs at 64 and 66, yet must not win: a match takes the
    // whole name.
    ASSERT_EQ(install(1, make_image("B", {{"SAWS", 1, 0}, {"PAD", 1, 0}})), 2);
    set_table_name(0, "SAW");
    set_table_name(1, "PAD");
    EXPECT_EQ(table_of(0), 66) << "the later of the two SAWs";
    EXPECT_EQ(table_of(1), 81) << "bank 2's PAD beats bank 1's";
    // The tables move: the oscillators follow them and the patch is published.
    const uint32_t published = synth_patches().publish_generation;
    ASSERT_EQ(install(1, make_image("B", {{"X", 1, 0}, {"SAW", 1, 0}, {"Y", 1, 0}, {"PAD", 4, 0}})), 4);
    EXPECT_EQ(table_of(0), 81);
    EXPECT_EQ(table_of(1), 83);
    EXPECT_TRUE(sw_changed(A_TABLE));
    EXPECT_GT(synth_patches().publish_generation, published);
    // SAW needs one piece and PAD's 2176 bytes need three. Settling in 3 polls, not 4, means one
    // poll can advance both slots.
    EXPECT_EQ(poll_until_settled(10), 3) << "PAD's 4 frames come in 3 pieces";
    EXPECT_EQ(sw_slot_table(0), 81);
    EXPECT_EQ(sw_slot_table(1), 83);
}

TEST_F(UserBanks, ANameNoTableHasFallsBackToTableZero) {
    ASSERT_EQ(install(0, make_image("A", {{"LEAD", 1, 0}})), 1);
    set_table_name(0, "LEAD");
    ASSERT_EQ(table_of(0), 64);
    ASSERT_EQ(install(0, make_image("A", {{"BASS", 1, 0}})), 1);
    EXPECT_EQ(table_of(0), 0);
}

TEST_F(UserBanks, AScanThatMovesNothingPublishesNothing) {
    ASSERT_EQ(install(0, make_image("A", {{"LEAD", 1, 0}})), 1);
    set_table_name(0, "LEAD");
    const uint32_t published = synth_patches().publish_generation;
    // The data differs, but LEAD is still table 64, so the patch stays as it was.
    ASSERT_EQ(install(0, make_image("A", {{"LEAD", 1, 7}})), 1);
    EXPECT_EQ(synth_patches().publish_generation, published);
}

TEST_F(UserBanks, NamesKeepToPrintableCharacters) {
    std::vector<uint8_t> img = make_image("AB", {{"Q", 1, 0}});
    // 0x7f and 0x80 lie just past the last printable ASCII character, 0x7e.
    img[9] = 0x7f;   // bank name "A?"
    img[33] = 0x80;  // table name "Q?"
    img[34] = 'Z';
    refresh_crc(img);
    ASSERT_EQ(install(0, img), 1);
    EXPECT_EQ(std::string(user_bank_name(0)), "A");
    EXPECT_EQ(std::string(user_table_name(64)), "Q");
    // The bad byte becomes a zero and is not removed: the string ends there, but the Z behind it
    // keeps its place.
    EXPECT_EQ(user_table_name(64)[2], 'Z');
}

}  // namespace
