// The arpeggiator's ticks: gates that end, restarts, and each step's choice of notes to play.
#include "arp.h"

#include "arp_lists.h"
#include "arp_pattern.h"
#include "arp_timing.h"
#include "bytes.h"
#include "fixed.h"

namespace {

// Each tick ends the notes whose gates have run out, then applies a due restart, then plays at
// most one due step. A step picks a held index from the pattern or the random generator, shifts it
// by octaves and passes it to play_note, which keeps the list of sounding notes in step with the
// emitted events. Notes leave that list through stop_sounding, which also emits their note-off.
constexpr uint32_t kEveryStep = 65535;

void emit(ArpEvents& out, int32_t note, bool on) {
    if (out.count < ARP_EVENTS_MAX) out.list[out.count++] = ArpEvent{uint8_t(note), on};
}

void stop_sounding(Arp& a, int32_t i, ArpEvents& out) {
    emit(out, a.sounding[i].note, false);
    a.sounding[i] = a.sounding[--a.sounding_count];
}

void stop_all(Arp& a, ArpEvents& out) {
    while (a.sounding_count > 0) stop_sounding(a, a.sounding_count - 1, out);
}

void stop_ended(Arp& a, ArpEvents& out) {
    // stop_sounding fills the gap with the last entry; counting down means that entry has already
    // been checked.
    for (int32_t i = a.sounding_count - 1; i >= 0; --i)
        if (a.sounding[i].remaining <= 0) stop_sounding(a, i, out);
}

// Moves time t on by whole steps of len until it lies past the clock's position.
uint32_t past_position(const Arp& a, uint32_t t, uint32_t len) {
    // Unsigned subtraction survives a wrap of the counter, but t must not lie ahead of the clock.
    // With t = 96, len = 24 and the clock at 150, behind is 54 and the result is 96 + 3 * 24 =
    // 168.
    const uint32_t behind = arp_ticks(a) - t;
    return t + (behind / len + 1) * len;
}

void play_note(Arp& a, int32_t note, ArpEvents& out) {
    for (int32_t i = 0; i < a.sounding_count; ++i)
        if (a.sounding[i].note == note) {
            // Stopping the old instance first puts its note-off ahead of the new note-on and keeps
            // each note in the list once.
            stop_sounding(a, i, out);
            break;
        }
    if (a.sounding_count == ARP_SOUNDING_MAX) {
        int32_t least = 0;
        for (int32_t i = 1; i < a.sounding_count; ++i)
            if (a.sounding[i].remaining < a.sounding[least].remaining) least = i;
        stop_sounding(a, least, out);
    }
    a.sounding[a.sounding_count++] = ArpSounding{uint8_t(note), arp_gate_samples(a)};
    emit(out, note, true);
}

int32_t draw_below(Arp& a, int32_t n) { return int32_t(xorshift32(&a.random) % uint32_t(n)); }

// The held index of a random mode at pattern position j, -1 for none.
int32_t random_index(Arp& a, int32_t j) {
    const int32_t n = a.count;
    switch (a.set.mode) {
        case ARP_RANDOM: return draw_below(a, n);
        case ARP_RAND_NO_DUP: {
            // With one note and walk already 0, the redraw loop below would never end.
            if (n == 1) return 0;
            int32_t i = draw_below(a, n);
            while (i == a.walk) i = draw_below(a, n);
            return a.walk = i;
        }
        case ARP_RAND_DRIFT: {
            // One step down or up from the last index, wrapping at both ends; a walk left beyond a
            // shortened list wraps to 0.
            int32_t i = a.walk - 1 + 2 * int32_t(xorshift32(&a.random) & 1);
            if (i < 0) i = n - 1;
            else if (i >= n) i = 0;
            return a.walk = i;
        }
        default: return a.order[j % n];  // RAND ONCE
    }
}

bool is_random(int32_t mode) { return mode >= ARP_RANDOM; }

// The octave of this pass: rising, or falling in the modes that start from the top.
int32_t octave(const Arp& a) {
    const int32_t o = int32_t(a.cycle % uint32_t(a.set.octaves));
    const int32_t m = a.set.mode;
    return m == ARP_DOWN || m == ARP_DOWN_UP || m == ARP_DOWN_AND_UP ? a.set.octaves - 1 - o : o;
}

bool passes_done(const Arp& a) {
    if (a.set.repeats == 0) return false;
    const int64_t len = a.length;
    // Counts steps since the restart: 2 repeats of 2 octaves at length 4 allow 16, so cycle 4,
    // step 0 is the first one refused.
    return int64_t(a.set.repeats) * a.set.octaves * len <= int64_t(a.cycle) * len + a.step;
}

void play_step(Arp& a, ArpEvents& out) {
    bool silent = false;
    // The draw is 0..65535, so a chance of 32767 silences half the steps. The position still
    // advances below, so a silent step keeps its place in the pattern.
    if (a.set.chance < kEveryStep) silent = a.set.chance < (xorshift32(&a.random) >> 16);
    if (++a.step >= a.length) {
        a.step %= a.length;
        ++a.cycle;
    }
    if (silent || passes_done(a)) return;
    // The remainder of a negative sum is negative, hence the second one: step 0, offset -8 and
    // length 3 give -2, then 1.
    const int32_t j = ((a.step + a.set.offset) % a.length + a.length) % a.length;
    const int32_t shift = 12 * octave(a);
    const int32_t n = a.count;
    if (a.set.mode == ARP_CHORD) {
        for (int32_t i = 0; i < n; ++i) play_note(a, clamp_i32(a.held[i].note + shift, 0, 127), out);
        return;
    }
    const int32_t i = is_random(a.set.mode) ? random_index(a, j) : arp_pattern_index(a.set.mode, n, j);
    if (uint32_t(i) < uint32_t(n)) play_note(a, clamp_i32(a.held[i].note + shift, 0, 127), out);
}

}  // namespace

void arp_tick(Arp& a, ArpEvents& out) {
    if (a.stopping) {
        stop_all(a, out);
        a.running = false;
        a.stopping = false;
        return;
    }
    stop_ended(a, out);
    if (!a.running || a.count == 0 || a.set.mode == ARP_OFF) return;
    const uint32_t period = arp_retrig_period(a.set.retrig);
    // Restarting before the step test lets a step due on the same tick play as the first of the
    // pattern.
    if (period != 0 && arp_reached(a, a.next_retrig)) {
        a.step = -1;
        a.cycle = 0;
        a.next_retrig = past_position(a, a.next_retrig, period);
    }
    if (arp_reached(a, a.next_step)) {
        a.next_step = past_position(a, a.next_step, arp_step_ticks(a.set.rate));
        play_step(a, out);
    }
}

void arp_flush(Arp& a, ArpEvents& out) {
    stop_all(a, out);
    a.count = 0;
    a.pressed = 0;
    a.running = false;
    a.stopping = false;
    arp_update_length(a);
}
