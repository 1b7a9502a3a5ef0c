// The modelled filter family's state record: per-type coefficients (copied between channels) and
// running states (cleared by a reset), the delay-memory layout and the borrowed memory.
#pragma once

#include <stdint.h>

#include "ladder_table.h"

constexpr int32_t MODEL_DELAY_LINES = 12;
// Each FRENCH LP line holds 512 samples; the pair fills a 1024-sample buffer.
constexpr int32_t FRENCH_LINE = 512;
constexpr int32_t FRENCH_BUFFER = 2 * FRENCH_LINE;
// The comb and phaser types' longest allpass chain.
constexpr int32_t MODEL_ALLPASS_STAGES = 8;

// --- Coefficients, set by a set-up and copied by model_copy ---

struct OnePoleCoeffs {
    int32_t g;  // Q30
};

struct LowLadderCoeffs {
    int32_t gain, pole, feed;  // G, a and b of each stage (Q30)
    int32_t k;                 // feedback from the fourth stage (Q24, 0..4)
    int32_t comp;              // input gain (Q24)
    uint8_t tap;               // 0..3: the stage the output is taken from
};

// One saturating Q24 state-variable core: frequency, half of it (the cubic limiter) and damping.
struct Svf24Coeffs {
    int32_t g, half_g, d;  // Q30
};

struct BandRejectCoeffs {
    Svf24Coeffs lower, upper;
};

struct FrenchCoeffs {
    Svf24Coeffs core;
    int32_t feedback;        // B (Q30), at least 0.2
    int32_t delay1, delay2;  // whole samples, 1..511
};

struct NetworkCoeffs {
    int32_t read[MODEL_DELAY_LINES];  // read lengths in samples
    int32_t r;                        // feedback (Q24)
    int32_t damp;                     // D (Q30)
};

// The tone filter of the comb and phaser types.
enum ToneKind : uint8_t { TONE_NONE, TONE_L6, TONE_H6, TONE_HL6, TONE_LOW_ONLY };

struct ToneCoeffs {
    int32_t low_g, high_g;  // one-pole coefficients (Q30)
    uint8_t kind;
};

struct CombCoeffs {
    ToneCoeffs tone;
    int32_t target_q16;            // the delay the running delay moves toward (Q16 samples)
    int32_t read_gain, write_gain;  // Q24, signed
    int32_t allpass;               // allpass coefficient (Q30)
    uint8_t stages;                // allpass stages after the tone filter (0 or 2)
};

struct PhaserCoeffs {
    ToneCoeffs tone;
    int32_t allpass;   // Q30
    int32_t feedback;  // Q24, signed
    uint8_t stages;    // 2..8
};

struct DirtyCoeffs {
    int32_t gain, pole, gain4;  // G, A and G^4 (Q30)
    int32_t k;                  // feedback (Q24)
    int32_t scale;              // saturation scale s (Q24)
};

// The eight ladder section values in the order g1, r1, a1, b1, g2, r2, a2, b2.
struct TableLadderCoeffs {
    int32_t target[LADDER_VALUES];
    int32_t smooth;  // the running values' step toward the targets per sample (Q30)
};

union ModelCoeffs {
    OnePoleCoeffs one_pole;
    LowLadderCoeffs low_ladder;
    BandRejectCoeffs band_reject;
    FrenchCoeffs french;
    NetworkCoeffs network;
    CombCoeffs comb;
    PhaserCoeffs phaser;
    DirtyCoeffs dirty;
    TableLadderCoeffs table_ladder;
};

// --- Running states, cleared by a reset ---

// A one-pole fed twice per sample: its low and high and the tap left from the previous sample.
struct OnePoleRun {
    int32_t low, high, tap;
};

struct LowLadderRun {
    int32_t y[4];
    int32_t e;  // the first stage's previous input
    int32_t tap;
};

struct Svf24Run {
    int32_t low, band, tap;
};

struct BandRejectRun {
    Svf24Run lower, upper;
};

// A one-pole low-pass followed by the subtraction of its slow average.
struct SlowAverageRun {
    int32_t low, average;
};

struct FrenchRun {
    Svf24Run core;
    SlowAverageRun line1, line2;
    int32_t feedback;  // Q24
    int32_t write;     // 0..511
};

struct NetworkRun {
    int32_t smooth[MODEL_DELAY_LINES];    // the damping low-pass of each line (Q24)
    int32_t average[MODEL_DELAY_LINES];  // the slow average of the allpasses' lines (Q24)
};

struct AllpassRun {
    int32_t x, y;  // previous input and output
};

struct ToneRun {
    OnePoleRun dc, low, high;
};

struct CombRun {
    ToneRun tone;
    AllpassRun allpass[2];
    int32_t delay_q16;
    int32_t last_u;
    int32_t write;
};

struct PhaserRun {
    ToneRun tone;
    AllpassRun allpass[MODEL_ALLPASS_STAGES];
};

struct DirtyRun {
    int32_t y;
    int32_t stage[4];
};

struct TableLadderRun {
    int32_t value[LADDER_VALUES];  // the smoothed section values
    int32_t norm[2];               // 1 / (1 + g^2 + r g) of each section (Q30)
    int32_t ja[2], jb[2];          // the sections' trapezoidal states
};

union ModelRun {
    OnePoleRun one_pole;
    LowLadderRun low_ladder;
    BandRejectRun band_reject;
    FrenchRun french;
    NetworkRun network;
    CombRun comb;
    PhaserRun phaser;
    DirtyRun dirty;
    TableLadderRun table_ladder;
};

// --- Borrowed delay memory ---

struct DelayLine {
    int32_t start, size, write;
};

struct DelayLayout {
    DelayLine line[MODEL_DELAY_LINES];  // all sizes 0 when the memory is too short
    int32_t comb_longest;               // longest comb delay in samples; 0 disables the combs
};
