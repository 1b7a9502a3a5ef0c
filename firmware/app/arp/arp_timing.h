// The arpeggiator's step lengths, restart periods and the clock's grid.
#pragma once

#include <stdint.h>

#include "arp.h"

constexpr int32_t ARP_RATE_COUNT = 19;

// Ticks (96 to the beat) of one step at ARP_RATE index rate: 384 for "bar" down to 6 for "1/64".
uint32_t arp_step_ticks(int32_t rate);
// Ticks between restarts at ARP_RETRIG index retrig; 0 for OFF, NOTE and anything beyond BARS.
uint32_t arp_retrig_period(int32_t retrig);
// Whether the clock's position has reached tick t (a signed difference: the counters wrap).
bool arp_reached(const Arp& a, uint32_t t);
uint32_t arp_ticks(const Arp& a);
// The gate time of one step, samples: the step's length times GATE (32768 the whole step,
// at least 1 % of it), less one sample, at least 1.
int32_t arp_gate_samples(const Arp& a);
// A restart from the first step on the clock as it stands: synced, the next step on the step grid
// (back to a grid line passed by less than a quarter step) and the next restart on the period's;
// free-running, both from tick 0 again.
void arp_restart_clock(Arp& a);
