// The 51 scales notes are corrected to or masked by: which semitones above the key are in each.
#include "scales.h"

#include "bytes.h"

namespace {

// Bit s set: s semitones above the key are in the scale. Every semitone outside a scale moves
// down, so the table needs no more than membership.
template <typename... Semitones>
constexpr uint16_t bits(Semitones... s) {
    return uint16_t(((1u << s) | ...));
}

constexpr uint16_t kScales[SCALE_COUNT] = {
    bits(0, 2, 4, 5, 7, 9, 11),        // Major
    bits(0, 2, 3, 5, 7, 9, 10),        // Dorian
    bits(0, 1, 3, 5, 7, 8, 10),        // Phrygian
    bits(0, 2, 4, 6, 7, 9, 11),        // Lydian
    bits(0, 2, 4, 5, 7, 9, 10),        // Mixolydian
    bits(0, 2, 3, 5, 7, 8, 10),        // Minor
    bits(0, 1, 3, 5, 6, 8, 10),        // Locrian
    bits(0, 2, 3, 5, 7, 8, 11),        // Minor (Harmonic)
    bits(0, 2, 3, 6, 7, 9, 10),        // Romanian Minor
    bits(0, 2, 3, 6, 7, 8, 10),        // Gypsy
    bits(0, 2, 3, 5, 6, 7, 8),         // Algerian
    bits(0, 2, 4, 5, 7, 8, 10),        // Hindu
    bits(0, 2, 4, 5, 7, 8, 11),        // Nat Bhairava
    bits(0, 2, 4, 6, 7, 9, 10),        // Acoustic
    bits(0, 2, 4, 5, 6, 8, 10),        // Arabian
    bits(0, 1, 4, 5, 7, 8, 11),        // Flamenco
    bits(0, 1, 4, 5, 7, 8, 10),        // Klezmer
    bits(0, 1, 3, 5, 7, 8, 11),        // Neopolitan
    bits(0, 1, 4, 5, 6, 8, 11),        // Persian
    bits(0, 1, 4, 6, 7, 8, 11),        // Purvi Theta
    bits(0, 1, 3, 6, 7, 8, 11),        // Todi Theta
    bits(0, 1, 3, 4, 7, 8, 9),         // Ultra Phrygian
    bits(0, 1, 5, 6, 10),              // Iwato
    bits(0, 1, 5, 7, 10),              // Insen
    bits(0, 1, 5, 7, 8),               // Japanese
    bits(0, 1, 3, 7, 8),               // Balinese
    bits(0, 2, 3, 7, 8),               // Hirajoshi
    bits(0, 2, 3, 7, 9),               // Akebono
    bits(0, 4, 5, 9, 11),              // Asian
    bits(0, 2, 5, 7, 10),              // Egyptian
    bits(0, 2, 4, 7, 9),               // Major Pentatonic
    bits(0, 3, 5, 7, 10),              // Minor Pentatonic
    bits(0, 2, 3, 4, 7, 9),            // Major Blues
    bits(0, 3, 5, 6, 7, 10),           // Minor Blues
    bits(0, 2, 5, 7, 9, 10),           // Piongio
    bits(0, 2, 4, 5, 7, 9),            // Hexatonic
    bits(0, 2, 4, 6, 7, 9),            // Ancient Chinese
    bits(0, 3, 4, 7, 8, 11),           // Augmented
    bits(0, 2, 4, 6, 8, 10),           // Whole Tone
    bits(0, 2, 3, 5, 6, 8, 9, 11),     // Whole Dim.
    bits(0, 1, 3, 4, 6, 7, 9, 10),     // Half Dim.
    bits(0, 2, 3, 5, 7, 9, 11),        // Minor (Melodic)
    bits(0, 2, 4, 5, 7, 9, 10, 11),    // Major+b7
    bits(0, 2, 3, 5, 7, 8, 10, 11),    // Eastern
    bits(0, 2, 3, 5, 7, 9, 10, 11),    // Bebop Minor
    bits(0, 2, 4, 5, 7, 8, 9, 11),     // Bebop Major
    bits(0, 2, 3, 5, 6, 8, 10, 11),    // Polymode
    bits(0, 1, 2, 3, 5, 7, 9, 10),     // Adonai Malakh
    bits(0, 2, 3, 4, 6, 7, 8, 9, 11),  // Nine Tone
    bits(0, 2, 3, 4, 5, 7, 9, 10, 11), // Major/Minor
    0xfff,                             // Chromatic
};

constexpr int32_t kMaxMoves = 14;

bool has_scale(int32_t key, int32_t scale) {
    return key >= 1 && key <= 12 && uint32_t(scale) < uint32_t(SCALE_COUNT);
}

// Modulo 12 that stays 0..11 for negative values too.
int32_t mod12(int32_t v) { return ((v % 12) + 12) % 12; }

// Whether note is in the scale: its semitone above the key's pitch class (key - 1).
bool in_scale(int32_t note, int32_t key, int32_t scale) { return kScales[scale] >> mod12(note - (key - 1)) & 1; }

}  // namespace

int32_t scale_correct(int32_t note, int32_t key, int32_t scale) {
    note = clamp_i32(note, 0, 127);
    if (!has_scale(key, scale)) return note;
    for (int32_t moves = 0; moves <= kMaxMoves; ++moves, --note) {
        if (note < 0) return -1;
        if (in_scale(note, key, scale)) return note;
    }
    return -1;
}

uint32_t scale_mask(int32_t key, int32_t scale) {
    if (!has_scale(key, scale)) return ALL_PITCH_CLASSES;
    uint32_t mask = 0;
    for (int32_t pc = 0; pc < 12; ++pc)
        if (in_scale(pc, key, scale)) mask |= 1u << pc;
    return mask;
}
