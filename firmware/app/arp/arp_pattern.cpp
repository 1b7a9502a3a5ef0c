// The arpeggiator's modes, and the order in which the patterned ones walk the held notes.
#include "arp_pattern.h"

namespace {

// Maps a step of the arpeggio to an index among n held notes, by arithmetic alone and with no
// stored state. arp_pattern_length gives the steps before a mode repeats, and arp_pattern_index
// expects j from 0 to below that length. The two must change together: with j = n, DOWN would give
// -1.
int32_t at_least_1(int32_t v) { return v < 1 ? 1 : v; }

// Up to the top note and back, without repeating either end: 0 1 2 1 for three notes.
int32_t up_down(int32_t n, int32_t j) {
    // One note would give a turn of 0 and a division by zero.
    const int32_t turn = at_least_1(2 * n - 2);
    const int32_t p = j % turn;
    return p >= n - 1 ? 2 * n - 2 - p : p;
}

// Down from the top note and up again, each end played twice: 2 1 0 0 1 2 for three notes.
int32_t down_and_up(int32_t n, int32_t j) {
    int32_t p = (j + n) % (2 * n);
    if (p == n) p = n - 1;
    else if (p > n) p = 2 * n - p - 1;
    return p;
}

// The lowest note on every even step, the others up and back between: 0 1 0 2 0 3 0 2 for four
// notes.
int32_t thumb_up_down(int32_t n, int32_t j) {
    if (j % 2 == 0) return 0;
    const int32_t u = (j + 1) / 2;
    return u > n - 1 ? 2 * n - u - 2 : u;
}

int32_t pinky_up_down(int32_t n, int32_t j) {
    if (j % 2 == 1) return n - 1;
    // With one note the fold below would give -2.
    if (n == 1) return 0;
    const int32_t u = j / 2;
    return u > n - 2 ? 2 * (n - 2) - u : u;
}

// From both ends inwards: 0 3 1 2 for four notes.
int32_t converge(int32_t n, int32_t j) { return j % 2 == 0 ? j / 2 : n - 1 - (j - 1) / 2; }

// Inwards, then back out without repeating the turn or the start: 0 3 1 2 1 3 for four notes.
int32_t con_diverge(int32_t n, int32_t j) {
    const int32_t h = j / 2, d = h - n / 2;
    const int32_t e = n % 2 == 1 ? n / 2 : n / 2 - 1;
    if (j % 2 == 0) return d < 0 ? h : e - d;
    return d >= 0 ? h + 1 : n - 1 - h;
}

}  // namespace

int32_t arp_pattern_length(int32_t mode, int32_t n) {
    switch (mode) {
        case ARP_UP_DOWN:
        case ARP_DOWN_UP:
        case ARP_THUMB_UP:
        case ARP_PINKY_UP:
        case ARP_CON_DIVERGE: return at_least_1(2 * n - 2);
        case ARP_UP_AND_DOWN:
        case ARP_DOWN_AND_UP: return at_least_1(2 * n);
        case ARP_THUMB_UP_DOWN:
        // Four notes take 8 steps; two would give 0, so n is used.
        case ARP_PINKY_UP_DOWN: return at_least_1(4 * n - 8 > n ? 4 * n - 8 : n);
        case ARP_CHORD:
        case ARP_RANDOM:
        case ARP_RAND_DRIFT: return 1;
        default: return at_least_1(n);
    }
}

int32_t arp_pattern_index(int32_t mode, int32_t n, int32_t j) {
    switch (mode) {
        case ARP_DOWN: return n - 1 - j;
        case ARP_UP_DOWN: return up_down(n, j);
        case ARP_DOWN_UP: return n - 1 - up_down(n, j);
        case ARP_UP_AND_DOWN: return n - 1 - down_and_up(n, j);
        case ARP_DOWN_AND_UP: return down_and_up(n, j);
        case ARP_THUMB_UP: return j % 2 == 1 ? (j + 1) / 2 : 0;
        case ARP_THUMB_UP_DOWN: return thumb_up_down(n, j);
        case ARP_PINKY_UP: return j % 2 == 0 ? j / 2 : n - 1;
        case ARP_PINKY_UP_DOWN: return pinky_up_down(n, j);
        case ARP_CONVERGE: return converge(n, j);
        case ARP_DIVERGE: return converge(n, n - 1 - j);
        case ARP_CON_DIVERGE: return con_diverge(n, j);
        default: return j;  // UP, PLAYED
    }
}
