// The arpeggiator's modes, and the order in which the patterned ones walk the held notes.
#pragma once

#include <stdint.h>

enum ArpMode : int32_t {
    ARP_OFF,
    ARP_UP,
    ARP_DOWN,
    ARP_UP_DOWN,
    ARP_DOWN_UP,
    ARP_UP_AND_DOWN,
    ARP_DOWN_AND_UP,
    ARP_THUMB_UP,
    ARP_THUMB_UP_DOWN,
    ARP_PINKY_UP,
    ARP_PINKY_UP_DOWN,
    ARP_CONVERGE,
    ARP_DIVERGE,
    ARP_CON_DIVERGE,
    ARP_PLAYED,
    ARP_CHORD,
    ARP_RANDOM,
    ARP_RAND_NO_DUP,
    ARP_RAND_DRIFT,
    ARP_RAND_ONCE,
    ARP_MODE_COUNT
};

// Steps in one pass of the pattern over n held notes; at least 1, so one held note plays itself.
int32_t arp_pattern_length(int32_t mode, int32_t n);
// The held index (0..n-1, notes sorted) a patterned mode plays at position j (0..length-1) for
// n >= 1 held notes: the modes UP to CON+DIVERGE and PLAYED. The other modes choose otherwise.
int32_t arp_pattern_index(int32_t mode, int32_t n, int32_t j);
