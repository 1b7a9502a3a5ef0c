// Bank-slot records: reading versions 1 to 3, writing version 3, names and INIT slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presets/bank_slot.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds the first 18 bytes of a record: version, category and a name field of 16 bytes. A shorter
// name is filled up with zeros, a longer one is cut at 16 with no terminator.
Bytes header(uint8_t version, uint8_t category, const std::string& name) {
    Bytes b = {version, category};
    for (int i = 0; i < 16; ++i) b.push_back(i < int(name.size()) ? uint8_t(name[i]) : 0);
    return b;
}

// Appends the patch length low byte first, which brings a header to 20 bytes. Version 1 records go
// without it.
Bytes with_length(Bytes b, uint16_t n) {
    b.push_back(uint8_t(n));
    b.push_back(uint8_t(n >> 8));
    return b;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(BankSlot, WrittenRecordsReadBackWithPatchAndLanes) {
    const Bytes patch = {4, 2, 0xFF, 0xFF, 5, 1, 3};
    const Bytes lanes = {9, 8, 7};
    uint8_t out[BANK_SLOT_MAX_BYTES];
    const int32_t n = bank_slot_write("Deep pad  ", 3, patch.data(), int32_t(patch.size()), lanes.data(), 3, out, sizeof out);
    ASSERT_EQ(n, 20 + 7 + 3);
    // The length field counts the patch alone. The lanes have no length of their own: they are
    // what remains, here 30 - 20 - 7 = 3 bytes.
    EXPECT_EQ(Bytes(out, out + 20), with_length(header(3, 3, "DEEP PAD"), 7));
    BankSlot slot;
    ASSERT_TRUE(bank_slot_read(out, n, &slot));
    EXPECT_EQ(slot.version, 3);
    EXPECT_EQ(slot.category, 3);
    EXPECT_EQ(std::string(slot.name), "DEEP PAD");
    EXPECT_EQ(Bytes(slot.patch, slot.patch + slot.patch_bytes), patch);
    EXPECT_EQ(Bytes(slot.lanes, slot.lanes + slot.lanes_bytes), lanes);
    EXPECT_FALSE(bank_slot_is_init(slot));
    // 20 + 1000 + 5 is 1025, one byte too many. The lanes pointer is null, so the refusal has to
    // come before the lanes are read.
    EXPECT_EQ(bank_slot_write("X", 0, patch.data(), 1000, nullptr, 5, out, sizeof out), 0);  // past 1024
    // The record needs 20 + 7 = 27 bytes and is offered 26.
    EXPECT_EQ(bank_slot_write("X", 0, patch.data(), 7, nullptr, 0, out, 26), 0);            // past the room
}

TEST(BankSlot, OlderVersionsMapTheirFourCategories) {
    struct Case {
        // In version 2 the stated length bounds the patch, so the third byte of the first case is
        // left out. In version 1 everything after byte 18 is patch.
        Bytes record;
        // The low two bits of an old category choose the new one: 0, 1, 2, 3 become 0, 6, 3, 5.
        uint8_t category;
        Bytes patch;
    } cases[] = {
        {with_length(header(2, 1, "OLD"), 2) + Bytes{1, 2, 3}, 6, {1, 2}},
        {with_length(header(2, 6, "OLD"), 0), 3, {}},  // 6 AND 3 is 2: PAD
        {header(1, 3, "OLD") + Bytes{7, 7, 7}, 5, {7, 7, 7}},
        {header(1, 0, "OLD"), 0, {}},
    };
    for (const Case& c : cases) {
        BankSlot slot;
        ASSERT_TRUE(bank_slot_read(c.record.data(), int32_t(c.record.size()), &slot));
        EXPECT_EQ(slot.category, c.category);
        EXPECT_EQ(Bytes(slot.patch, slot.patch + slot.patch_bytes), c.patch);
    }
}

TEST(BankSlot, WhatIsNotARecord) {
    // Categories are masked only in old versions; a version 3 record with category 7 is refused.
    const Bytes cases[] = {
        with_length(header(3, 0, "LONG"), 4) + Bytes{1, 2, 3},  // stated patch runs past the record
        with_length(header(2, 0, "LONG"), 0xFFFF),
        header(0, 0, "ZERO") + Bytes{0, 0},
        header(4, 0, "FOUR") + Bytes{0, 0},
        header(3, 0, "SHORT"),                                   // no length field
        Bytes(17, 1),                                            // version 1, one byte short
        with_length(header(3, 7, "CATEGORY"), 0),
        with_length(header(3, 0, "BIG"), 1005) + Bytes(1005, 0),  // beyond 1024 bytes
    };
    for (const Bytes& b : cases) {
        BankSlot slot;
        EXPECT_FALSE(bank_slot_read(b.data(), int32_t(b.size()), &slot)) << int(b[0]) << " " << b.size();
    }
}

TEST(BankSlot, NamesAreCleanedAndInitSlotsKnown) {
    BankSlot slot;
    // Lower case and trailing spaces must not hide an INIT slot.
    const Bytes init = with_length(header(3, 0, "init  "), 0);
    ASSERT_TRUE(bank_slot_read(init.data(), int32_t(init.size()), &slot));
    EXPECT_EQ(std::string(slot.name), "INIT");
    EXPECT_TRUE(bank_slot_is_init(slot));
    // The literal is split because a hex escape would swallow the b and c after it as further
    // digits. Its 18 characters are cut to 16, so the field holds no zero and the reader must
    // terminate the name itself.
    const Bytes named = with_length(header(3, 0, "a\x01" "b\x7f" "cdefghijklmnop"), 1) + Bytes{0};
    ASSERT_TRUE(bank_slot_read(named.data(), int32_t(named.size()), &slot));
    EXPECT_EQ(std::string(slot.name), "A B CDEFGHIJKLMN");
    EXPECT_FALSE(bank_slot_is_init(slot));
}

}  // namespace
