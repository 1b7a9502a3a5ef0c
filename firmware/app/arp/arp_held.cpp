// Notes pressed and released into the arpeggiator's held list, with latching.
#include "arp.h"

#include "arp_lists.h"
#include "arp_pattern.h"
#include "arp_timing.h"

namespace {

int32_t find_held(const Arp& a, int32_t note, bool released) {
    for (int32_t i = 0; i < a.count; ++i)
        if (a.held[i].note == note && a.held[i].released == released) return i;
    return -1;
}

void remove_note(Arp& a, int32_t note) {
    for (int32_t i = a.count - 1; i >= 0; --i)
        if (a.held[i].note == note) arp_remove_held(a, i);
}

void remove_oldest(Arp& a) {
    int32_t oldest = 0;
    for (int32_t i = 1; i < a.count; ++i)
        if (a.held[i].age < a.held[oldest].age) oldest = i;
    arp_remove_held(a, oldest);
}

// The first note of a new chord starts the pattern from its first step.
void start(Arp& a) {
    a.running = true;
    arp_restart_clock(a);
    if (a.set.mode != ARP_RAND_NO_DUP) a.walk = -1;
}

}  // namespace

void arp_note_on(Arp& a, int32_t note) {
    if (uint32_t(note) > 127u) return;
    if (a.set.latch) {
        if (a.pressed == 0) {
            a.count = 0;
            arp_update_length(a);
        } else {
            const int32_t latched = find_held(a, note, true);
            if (latched >= 0) {
                // Pressing a latched note again while other keys are down takes it out of the chord.
                arp_remove_held(a, latched);
                if (a.count == 0) a.stopping = a.sounding_count > 0;
                return;
            }
        }
    }
    remove_note(a, note);
    if (a.count == ARP_HELD_MAX) remove_oldest(a);
    arp_append_held(a, note);
    a.stopping = false;
    arp_sort_held(a);
    if (a.count == 1) {
        start(a);
    } else if (a.set.retrig == 1) {
        a.step = -1;
        a.cycle = 0;
    }
}

void arp_note_off(Arp& a, int32_t note) {
    const int32_t i = find_held(a, note, false);
    if (i < 0) return;
    if (a.set.latch) {
        a.held[i].released = true;
        --a.pressed;
    } else {
        arp_remove_held(a, i);
    }
    if (a.count == 0) a.stopping = a.sounding_count > 0;
}
