// The arpeggiator's patterns: each mode's held indexes over one pass for one to five held notes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arp/arp_pattern.h"

namespace {

using Seq = std::vector<int>;

// Pairs a mode with the index sequences expected for one to five held notes, where an index is a
// position in the held list. The tests ask arp_pattern_length() for the size of a pass, then
// arp_pattern_index() for each position below it, and compare the result with the row.
struct PatternCase {
    int mode;
    const char* name;
    Seq n1, n2, n3, n4, n5;
};

// The turning points set similar modes apart: with three notes UP/DOWN plays 0 1 2 1, leaving out
// the repeated ends, while UP+DOWN plays 0 1 2 2 1 0. DIVERGE is CONVERGE read backwards.
const PatternCase kPatterns[] = {
    {ARP_UP, "UP", {0}, {0, 1}, {0, 1, 2}, {0, 1, 2, 3}, {0, 1, 2, 3, 4}},
    {ARP_PLAYED, "PLAYED", {0}, {0, 1}, {0, 1, 2}, {0, 1, 2, 3}, {0, 1, 2, 3, 4}},
    {ARP_DOWN, "DOWN", {0}, {1, 0}, {2, 1, 0}, {3, 2, 1, 0}, {4, 3, 2, 1, 0}},
    {ARP_UP_DOWN, "UP/DOWN", {0}, {0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3, 2, 1}, {0, 1, 2, 3, 4, 3, 2, 1}},
    {ARP_DOWN_UP, "DOWN/UP", {0}, {1, 0}, {2, 1, 0, 1}, {3, 2, 1, 0, 1, 2}, {4, 3, 2, 1, 0, 1, 2, 3}},
    {ARP_UP_AND_DOWN, "UP+DOWN", {0, 0}, {0, 1, 1, 0}, {0, 1, 2, 2, 1, 0}, {0, 1, 2, 3, 3, 2, 1, 0},
     {0, 1, 2, 3, 4, 4, 3, 2, 1, 0}},
    {ARP_DOWN_AND_UP, "DOWN+UP", {0, 0}, {1, 0, 0, 1}, {2, 1, 0, 0, 1, 2}, {3, 2, 1, 0, 0, 1, 2, 3},
     {4, 3, 2, 1, 0, 0, 1, 2, 3, 4}},
    {ARP_THUMB_UP, "THUMB UP", {0}, {0, 1}, {0, 1, 0, 2}, {0, 1, 0, 2, 0, 3}, {0, 1, 0, 2, 0, 3, 0, 4}},
    {ARP_THUMB_UP_DOWN, "THUMB UD", {0}, {0, 1}, {0, 1, 0, 2}, {0, 1, 0, 2, 0, 3, 0, 2},
     {0, 1, 0, 2, 0, 3, 0, 4, 0, 3, 0, 2}},
    {ARP_PINKY_UP, "PINKY UP", {0}, {0, 1}, {0, 2, 1, 2}, {0, 3, 1, 3, 2, 3}, {0, 4, 1, 4, 2, 4, 3, 4}},
    {ARP_PINKY_UP_DOWN, "PINKY UD", {0}, {0, 1}, {0, 2, 1, 2}, {0, 3, 1, 3, 2, 3, 1, 3},
     {0, 4, 1, 4, 2, 4, 3, 4, 2, 4, 1, 4}},
    {ARP_CONVERGE, "CONVERGE", {0}, {0, 1}, {0, 2, 1}, {0, 3, 1, 2}, {0, 4, 1, 3, 2}},
    {ARP_DIVERGE, "DIVERGE", {0}, {1, 0}, {1, 2, 0}, {2, 1, 3, 0}, {2, 3, 1, 4, 0}},
    {ARP_CON_DIVERGE, "CON+DIVERGE", {0}, {0, 1}, {0, 2, 1, 2}, {0, 3, 1, 2, 1, 3}, {0, 4, 1, 3, 2, 3, 1, 4}},
};

TEST(ArpPattern, EachModeWalksItsIndexesForOneToFiveNotes) {
    for (const PatternCase& c : kPatterns) {
        const Seq* expected[] = {&c.n1, &c.n2, &c.n3, &c.n4, &c.n5};
        for (int n = 1; n <= 5; ++n) {
            // The length drives the loop, so a wrong length fails the comparison too, as a
            // sequence of another size.
            const int length = arp_pattern_length(c.mode, n);
            Seq got;
            for (int j = 0; j < length; ++j) got.push_back(arp_pattern_index(c.mode, n, j));
            EXPECT_EQ(got, *expected[n - 1]) << c.name << " with " << n << " notes";
        }
    }
}

TEST(ArpPattern, ChoosingModesHaveLengthOneOrTheNoteCount) {
    for (int n = 0; n <= 16; ++n) {
        EXPECT_EQ(arp_pattern_length(ARP_CHORD, n), 1);
        EXPECT_EQ(arp_pattern_length(ARP_RANDOM, n), 1);
        EXPECT_EQ(arp_pattern_length(ARP_RAND_DRIFT, n), 1);
        // With nothing held the length is still 1, so it can serve as a divisor.
        EXPECT_EQ(arp_pattern_length(ARP_RAND_NO_DUP, n), n < 1 ? 1 : n);
        EXPECT_EQ(arp_pattern_length(ARP_RAND_ONCE, n), n < 1 ? 1 : n);
        for (const PatternCase& c : kPatterns) EXPECT_GE(arp_pattern_length(c.mode, n), 1) << c.name << " " << n;
    }
    // Goes beyond the table's five notes: from three notes on this mode takes 4n - 8 steps, which
    // gives 8 for four notes and 56 for sixteen, while UP+DOWN takes 2n.
    EXPECT_EQ(arp_pattern_length(ARP_THUMB_UP_DOWN, 16), 56);
    EXPECT_EQ(arp_pattern_length(ARP_UP_AND_DOWN, 16), 32);
}

}  // namespace
