// Routes the MPE sources into empty matrix slots when the MIDI channel setting turns MPE on.
#include "mpe_routing.h"

#include "bytes.h"
#include "edit_state.h"
#include "matrix_slots.h"

namespace {

// Scans the whole matrix before writing, so a slot that already reads an MPE source, or too few
// empty slots, leaves the patch untouched.
constexpr uint8_t kSourceMpeY = 22;
constexpr uint8_t kSourceMpeZ = 23;
constexpr int16_t kFullAmount = 32767;

struct Route {
    uint8_t source, dest, bipolar;
};

const Route kRoutes[3] = {{kSourceMpeZ, 72, 1}, {kSourceMpeY, 1, 0}, {kSourceMpeY, 5, 0}};

bool reads_mpe(uint8_t source) { return source == kSourceMpeY || source == kSourceMpeZ; }

}  // namespace

void mpe_routing_rule() {
    if (edit().settings[param_offset(MIDI_CH)] != MIDI_CH_MPE) return;
    int32_t empty[MATRIX_SLOTS];
    int32_t empties = 0;
    for (int32_t s = 0; s < MATRIX_SLOTS; ++s) {
        const uint8_t* slot = matrix_slot_bytes(s);
        // The routes written below trip this test on the next call, so running the rule again adds
        // no duplicates.
        if (reads_mpe(slot[SLOT_SOURCE]) || reads_mpe(slot[SLOT_AUX])) return;
        if (slot[SLOT_SOURCE] == 0 && slot[SLOT_DEST] == 0) empty[empties++] = s;
    }
    if (empties < 3) return;
    for (int32_t r = 0; r < 3; ++r) {
        uint8_t* slot = matrix_slot_bytes(empty[r]);
        // Empty means source and destination 0; the slot may still hold an amount or an aux
        // source, so it is cleared first.
        fill_bytes(slot, 0, MATRIX_SLOT_BYTES);
        slot[SLOT_SOURCE] = kRoutes[r].source;
        slot[SLOT_DEST] = kRoutes[r].dest;
        put_u16(slot + SLOT_AMOUNT, uint16_t(kFullAmount));
        slot[SLOT_BIPOLAR] = kRoutes[r].bipolar;
        mark_matrix_slot(empty[r]);
    }
}
