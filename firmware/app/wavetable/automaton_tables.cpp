// Cellular-automaton tables: elementary rules grown from one or two seed cells, rows as spectra.
#include "automaton_tables.h"

#include "band_tables.h"
#include "fixed.h"

namespace {

constexpr int32_t kMaxCells = 128;
constexpr int32_t kNone = 255;
constexpr int32_t kRotateGenerations = 127;

struct AutomatonRule {
    uint8_t rule, width, wrap, seed, seed2, zoom, rotate;
};

const AutomatonRule kRules[6] = {
    {90, 127, 1, 63, kNone, 0, 0},   // RULE 90
    {90, 64, 1, 32, kNone, 1, 0},    // RULE 90 ZOOM
    {60, 64, 0, 0, kNone, 0, 1},     // RULE 60 ROT
    {150, 127, 1, 63, kNone, 0, 0},  // RULE 150
    {90, 127, 1, 42, 84, 0, 0},      // RULE 90 TWIN
    {30, 127, 1, 63, kNone, 0, 0},   // RULE 30
};

struct Row {
    uint8_t cell[kMaxCells];
};

void seed_row(const AutomatonRule& r, Row* row) {
    for (int32_t i = 0; i < kMaxCells; ++i) row->cell[i] = 0;
    if (r.seed < r.width) row->cell[r.seed] = 1;
    if (r.seed2 != kNone && r.seed2 < r.width) row->cell[r.seed2] = 1;
}

void advance(const AutomatonRule& r, Row* row) {
    Row next;
    const int32_t w = r.width;
    for (int32_t i = 0; i < kMaxCells; ++i) next.cell[i] = 0;
    for (int32_t i = 0; i < w; ++i) {
        int32_t left = i > 0 ? row->cell[i - 1] : (r.wrap ? row->cell[w - 1] : 0);
        int32_t right = i < w - 1 ? row->cell[i + 1] : (r.wrap ? row->cell[0] : 0);
        int32_t pattern = left * 4 + row->cell[i] * 2 + right;
        next.cell[i] = uint8_t((r.rule >> pattern) & 1);
    }
    *row = next;
}

// Harmonic c on: amplitude w(c) at phase (c^2 x 512 + 63) / 127 in 1024ths of a cycle; the cosine
// part is w sin(phase) and the sine part -w cos(phase).
void switch_on(int32_t c, Spectrum* out) {
    const int32_t w = kAutomatonWeight[c - 1];
    const int32_t phase = ((c * c * 512 + 63) / 127) & 1023;
    out->c[c] = (w * sine_table[phase]) >> 15;
    out->s[c] = -((w * sine_table[(phase + 256) & 1023]) >> 15);
}

}  // namespace

void automaton_spectrum(int32_t k, int32_t f, Spectrum* out) {
    spectrum_clear(out);
    if (uint32_t(k) >= 6u || uint32_t(f) >= uint32_t(AUTOMATON_FRAMES)) return;
    const AutomatonRule& r = kRules[k];
    Row row;
    seed_row(r, &row);
    if (r.rotate) {
        // Harmonic c follows cell f through the generations: generation c - 1 decides it.
        for (int32_t c = 1; c <= SPECTRUM_HARMONICS && c <= kRotateGenerations; ++c) {
            if (f < r.width && row.cell[f]) switch_on(c, out);
            advance(r, &row);
        }
        return;
    }
    const int32_t generations = r.zoom ? (63 - f) / 2 : 63 - f;
    for (int32_t g = 0; g < generations; ++g) advance(r, &row);
    for (int32_t c = 1; c <= SPECTRUM_HARMONICS; ++c) {
        int32_t cell = r.zoom ? (c - 1) / 2 : c - 1;
        if (cell < r.width && row.cell[cell]) switch_on(c, out);
    }
}
