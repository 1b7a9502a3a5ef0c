// The arpeggiator's step lengths, restart periods and the clock's grid.
#include "arp_timing.h"

namespace {

// Timing is kept in ticks, the upper 32 bits of position_q32, and only gate lengths are turned
// into samples. arp_restart_clock sets the due ticks for the next step and restart, which arp_tick
// compares with the clock through arp_reached.
constexpr uint32_t kRetrigPeriods[] = {0, 0, 96, 192, 384, 768, 1536};
constexpr uint32_t kGateFloor = 328;  // 1 % of a step

// The first multiple of period above position.
uint32_t next_multiple_above(uint32_t position, uint32_t period) { return (position / period + 1) * period; }

}  // namespace

uint32_t arp_step_ticks(int32_t rate) {
    const int32_t i = rate < 0 ? 0 : rate >= ARP_RATE_COUNT ? ARP_RATE_COUNT - 1 : rate;
    // Rates come in threes, each group half the one before: rate 3 gives 192 ticks, 4 gives 144
    // and 5 gives 128.
    const uint32_t whole = 384u >> (i / 3);
    return i % 3 == 1 ? whole * 3 / 4 : i % 3 == 2 ? whole * 2 / 3 : whole;
}

uint32_t arp_retrig_period(int32_t retrig) {
    return uint32_t(retrig) < sizeof kRetrigPeriods / sizeof kRetrigPeriods[0] ? kRetrigPeriods[retrig] : 0;
}

uint32_t arp_ticks(const Arp& a) { return uint32_t(a.position_q32 >> 32); }

bool arp_reached(const Arp& a, uint32_t t) { return int32_t(arp_ticks(a) - t) >= 0; }

int32_t arp_gate_samples(const Arp& a) {
    const uint64_t step = uint64_t(a.samples_per_tick_q16) * arp_step_ticks(a.set.rate) >> 16;
    // Gates above 32768 outlast the step: 6000 samples at 65535 give 11999, less one.
    const uint64_t gate = step * (a.set.gate > kGateFloor ? a.set.gate : kGateFloor) >> 15;
    return gate > 1 ? int32_t(gate - 1) : 1;
}

void arp_restart_clock(Arp& a) {
    a.step = -1;
    a.cycle = 0;
    const uint32_t period = arp_retrig_period(a.set.retrig);
    if (!a.synced) {
        a.position_q32 = 0;
        a.next_step = 0;
        a.next_retrig = period;
        return;
    }
    const uint32_t position = arp_ticks(a), len = arp_step_ticks(a.set.rate);
    const uint32_t past = position % len;
    // With len 24, position 100 goes back to 96 and is due at once, while 110 waits for 120.
    a.next_step = past * 4 <= len ? position - past : position - past + len;
    a.next_retrig = period != 0 ? next_multiple_above(position, period) : 0;
}
