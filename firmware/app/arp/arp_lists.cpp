// The arpeggiator's held list: its order, its RAND ONCE play order and the pattern length it gives.
#include "arp_lists.h"

#include "arp_pattern.h"
#include "fixed.h"

namespace {

bool before(const Arp& a, const ArpHeld& x, const ArpHeld& y) {
    return a.set.mode == ARP_PLAYED ? x.age < y.age : x.note < y.note;
}

// 0..count-1 shuffled: from the top down, each entry swaps with one at or below it.
void deal_order(Arp& a) {
    for (int32_t i = 0; i < a.count; ++i) a.order[i] = uint8_t(i);
    for (int32_t i = a.count - 1; i >= 1; --i) {
        const int32_t k = int32_t(xorshift32(&a.random) % uint32_t(i + 1));
        const uint8_t t = a.order[i];
        a.order[i] = a.order[k];
        a.order[k] = t;
    }
}

}  // namespace

void arp_remove_held(Arp& a, int32_t i) {
    if (!a.held[i].released) --a.pressed;
    for (int32_t k = i; k + 1 < a.count; ++k) a.held[k] = a.held[k + 1];
    int32_t kept = 0;
    for (int32_t k = 0; k < a.count; ++k) {
        if (a.order[k] == i) continue;
        a.order[kept++] = uint8_t(a.order[k] > i ? a.order[k] - 1 : a.order[k]);
    }
    --a.count;
    arp_update_length(a);
}

void arp_append_held(Arp& a, int32_t note) {
    a.held[a.count] = ArpHeld{uint8_t(note), false, a.age_counter++};
    a.order[a.count] = uint8_t(a.count);
    ++a.count;
    ++a.pressed;
    arp_update_length(a);
}

void arp_sort_held(Arp& a) {
    for (int32_t i = 1; i < a.count; ++i) {
        const ArpHeld x = a.held[i];
        int32_t k = i;
        for (; k > 0 && before(a, x, a.held[k - 1]); --k) a.held[k] = a.held[k - 1];
        a.held[k] = x;
    }
    if (a.set.mode == ARP_RAND_ONCE) deal_order(a);
}

void arp_update_length(Arp& a) { a.length = arp_pattern_length(a.set.mode, a.count); }
