// The arpeggiator's start and its parameters taken from the patch.
#include "arp.h"

#include "arp_lists.h"
#include "arp_pattern.h"
#include "bytes.h"
#include "synth/patch_read.h"

namespace {

// Reads the patch bytes into settings whose mode, octaves, offset and repeats are forced into
// range, so the step code can divide by the octave count. arp_init gives a cleared state playable
// defaults; arp_setup replaces the settings of a live one, then fits its held notes and pattern
// length to them.
constexpr int32_t kMaxOctaves = 4;
constexpr int32_t kMaxOffset = 8;
constexpr int32_t kMaxRepeats = 16;
constexpr uint32_t kDefaultGate = 32768;

ArpSettings read_settings(const uint8_t* patch) {
    ArpSettings s;
    const int32_t mode = int32_t(patch_u8(patch, ARP_MODE));
    s.mode = mode < ARP_MODE_COUNT ? mode : ARP_OFF;
    s.rate = int32_t(patch_u8(patch, ARP_RATE));
    s.octaves = clamp_i32(patch_i8(patch, ARP_OCTAVES), 1, kMaxOctaves);
    s.offset = clamp_i32(patch_i8(patch, ARP_OFFSET), -kMaxOffset, kMaxOffset);
    s.repeats = clamp_i32(int32_t(patch_u8(patch, ARP_REPEATS)), 0, kMaxRepeats);
    s.retrig = int32_t(patch_u8(patch, ARP_RETRIG));
    s.latch = patch_u8(patch, ARP_LATCH) != 0;
    s.gate = patch_u16(patch, ARP_GATE);
    s.chance = patch_u16(patch, ARP_CHANCE);
    return s;
}

}  // namespace

void arp_init(Arp& a) {
    fill_bytes(reinterpret_cast<uint8_t*>(&a), 0, int32_t(sizeof a));
    a.set.rate = 12;
    a.set.octaves = 1;
    a.set.gate = kDefaultGate;
    a.set.chance = 65535;
    // play_step increments before it plays, so -1 makes the first step land on position 0.
    a.step = -1;
    a.length = 1;
    a.walk = -1;
    // A xorshift state of 0 yields only 0, so the zero fill cannot stand here.
    a.random = ARP_RANDOM_SEED;
}

void arp_setup(Arp& a, const uint8_t* patch) {
    const int32_t old_mode = a.set.mode;
    a.set = read_settings(patch);
    if (!a.set.latch)
        for (int32_t i = a.count - 1; i >= 0; --i)
            if (a.held[i].released) arp_remove_held(a, i);
    if (a.set.mode != old_mode) arp_sort_held(a);
    arp_update_length(a);
    // There is no event list here to take note-offs, so the next arp_tick ends the notes.
    if (a.count == 0 && a.sounding_count > 0) a.stopping = true;
}

bool arp_active(const Arp& a) { return a.set.mode != ARP_OFF; }
