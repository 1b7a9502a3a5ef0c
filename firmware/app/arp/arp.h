// The arpeggiator: the held notes, walked in a pattern over octaves on a 96-ticks-per-beat
// clock, each step a note-on with its own gate time. The render loop hands it the notes when
// ARP_MODE is not OFF and plays the events it returns on the voices.
#pragma once

#include <stdint.h>

constexpr int32_t ARP_HELD_MAX = 16;
constexpr int32_t ARP_SOUNDING_MAX = 32;
// The most one tick emits: every sounding note off, then a chord of every held note, each of
// which may first stop a sounding note.
constexpr int32_t ARP_EVENTS_MAX = ARP_SOUNDING_MAX + 2 * ARP_HELD_MAX;
constexpr uint32_t ARP_RANDOM_SEED = 0x2545f491;

// The arpeggiator's parameters as last taken from the patch, each within its range.
struct ArpSettings {
    int32_t mode;     // ArpMode
    int32_t rate;     // 0..18, "bar" .. "1/64"
    int32_t octaves;  // 1..4
    int32_t offset;   // -8..8
    int32_t repeats;  // 0 endless, else passes over all octaves
    int32_t retrig;   // 0 OFF, 1 NOTE, 2.. a period
    bool latch;
    uint32_t gate;    // knob; 32768 is the whole step
    uint32_t chance;  // knob; 65535 plays every step
};

struct ArpHeld {
    uint8_t note;
    bool released;  // latched: its key is up
    uint32_t age;   // from a counter that grows with every note added
};

struct ArpSounding {
    uint8_t note;
    int32_t remaining;  // gate time left, samples
};

struct Arp {
    ArpSettings set;
    ArpHeld held[ARP_HELD_MAX];  // sorted by note, or by age in PLAYED
    int32_t count;
    int32_t pressed;                // held entries whose key is still down
    uint32_t age_counter;
    uint8_t order[ARP_HELD_MAX];    // RAND ONCE's play order: a permutation of 0..count-1
    ArpSounding sounding[ARP_SOUNDING_MAX];
    int32_t sounding_count;
    int32_t step;     // -1 before the first step
    uint32_t cycle;   // passes through the pattern
    int32_t length;   // pattern length, at least 1
    int32_t walk;     // RAND NO DUP and RAND DRIFT's last index, -1 none
    uint64_t position_q32;        // ticks (top 32 bits, wrapping) and fraction
    uint32_t next_step;           // tick of the next step
    uint32_t next_retrig;         // tick of the next restart, when a period is set
    int32_t bpm_x100;             // the tempo the two rates below were computed for
    uint64_t ticks_per_sample_q32;
    uint32_t samples_per_tick_q16;
    bool running;
    bool synced;    // the clock follows the transport's ticks
    bool stopping;  // nothing held, notes still sounding: the next tick stops them
    uint32_t random;
};

struct ArpEvent {
    uint8_t note;
    bool on;
};

struct ArpEvents {
    ArpEvent list[ARP_EVENTS_MAX];
    int32_t count;
};

void arp_init(Arp& a);
// Takes the parameters from the patch: drops released entries unless latched, re-sorts when the
// mode changed, and stops what still sounds when nothing is held.
void arp_setup(Arp& a, const uint8_t* patch);
bool arp_active(const Arp& a);  // ARP_MODE is not OFF
// The tempo (BPM x 100) and the transport's ticks per sample (Q32) at that tempo.
void arp_set_tempo(Arp& a, int32_t bpm_x100, uint64_t ticks_per_sample_q32);

void arp_note_on(Arp& a, int32_t note);
void arp_note_off(Arp& a, int32_t note);

// The transport started or moved to position (ticks); synced: the clock follows its ticks.
void arp_sync(Arp& a, bool synced, uint32_t position);
// The transport's ticks while synced.
void arp_add_ticks(Arp& a, uint32_t ticks);
// Moves the free-running clock and the gate timers on by frames.
void arp_advance(Arp& a, int32_t frames);
// Whether a tick is due: notes to stop, or a step or a restart reached.
bool arp_has_work(const Arp& a);
// Appends the events that are due to out (note-offs and note-ons, in the order they happen).
void arp_tick(Arp& a, ArpEvents& out);
// Appends an off for every sounding note and forgets every held one: the arpeggiator stops.
void arp_flush(Arp& a, ArpEvents& out);
