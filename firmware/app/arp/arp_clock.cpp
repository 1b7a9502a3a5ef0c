// The arpeggiator's clock: its tempo, the transport's sync and ticks, and what falls due.
#include "arp.h"

#include "arp_pattern.h"
#include "arp_timing.h"
#include "fixed.h"

namespace {

// Samples per tick at 1 BPM x 100, Q16: the engine rate x 60 s x 100 / 96 ticks, times 2^16.
constexpr uint64_t kSamplesPerTickQ16AtUnit = uint64_t(ENGINE_RATE_NUM) * 60 * 100 * 65536 / 96;

}  // namespace

void arp_set_tempo(Arp& a, int32_t bpm_x100, uint64_t ticks_per_sample_q32) {
    a.ticks_per_sample_q32 = ticks_per_sample_q32;
    if (bpm_x100 == a.bpm_x100 || bpm_x100 <= 0) return;
    a.bpm_x100 = bpm_x100;
    a.samples_per_tick_q16 = uint32_t(udiv64(kSamplesPerTickQ16AtUnit, ENGINE_RATE_DEN * uint32_t(bpm_x100)));
}

void arp_sync(Arp& a, bool synced, uint32_t position) {
    a.synced = synced;
    if (!synced) return;
    a.position_q32 = uint64_t(position) << 32;
    if (!a.running || a.count == 0) return;
    arp_restart_clock(a);
    if (a.set.mode != ARP_RAND_NO_DUP) a.walk = -1;
}

void arp_add_ticks(Arp& a, uint32_t ticks) { a.position_q32 += uint64_t(ticks) << 32; }

void arp_advance(Arp& a, int32_t frames) {
    if (!a.synced) a.position_q32 += uint64_t(frames) * a.ticks_per_sample_q32;
    for (int32_t i = 0; i < a.sounding_count; ++i) a.sounding[i].remaining -= frames;
}

bool arp_has_work(const Arp& a) {
    if (a.stopping) return true;
    for (int32_t i = 0; i < a.sounding_count; ++i)
        if (a.sounding[i].remaining <= 0) return true;
    if (!a.running || a.count == 0 || a.set.mode == ARP_OFF) return false;
    const uint32_t period = arp_retrig_period(a.set.retrig);
    return arp_reached(a, a.next_step) || (period != 0 && arp_reached(a, a.next_retrig));
}
