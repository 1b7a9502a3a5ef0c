// The four LFOs: rate, point/drawn/random shapes, envelope mode, output smoothing and depth.
#pragma once

#include <stdint.h>

constexpr int32_t LFO_COUNT = 4;

// Patch image layout of LFO 1 (params.def holds it; the synthesizer checks these against it);
// LFO k+1 sits LFO_PATCH_STRIDE bytes after LFO k.
constexpr int32_t LFO_PATCH_BASE = 258;
constexpr int32_t LFO_PATCH_STRIDE = 110;
enum LfoField : int32_t {
    LFO_AT_RATE = 0, LFO_AT_SYNC = 2, LFO_AT_MODE = 3, LFO_AT_SKEW = 4, LFO_AT_PHASE = 6, LFO_AT_START = 8,
    LFO_AT_PEAK = 10, LFO_AT_END = 12, LFO_AT_PTX = 14, LFO_AT_PTY = 16, LFO_AT_RAND = 18, LFO_AT_DRAWN = 19,
    LFO_AT_SMOOTH = 106, LFO_AT_DEPTH = 108,
};

// L1_MODE choices.
enum LfoMode : uint8_t { LFO_FREE = 0, LFO_RETRIG = 1, LFO_ENVELOPE = 2 };
// L1_RAND choices: "OFF", "S&H", "SMOOTH".
enum LfoRandom : uint8_t { LFO_RAND_OFF = 0, LFO_RAND_HOLD = 1, LFO_RAND_GLIDE = 2 };

// One LFO's settings as the patch holds them (knobs 0..65535).
struct LfoParams {
    uint16_t rate;          // free: knob; synced: one of 43 tempo divisions
    bool sync;
    uint8_t mode;           // LfoMode
    uint16_t skew;          // where the peak sits in the cycle
    uint16_t phase;         // offset added to the phase, 65536 = one cycle
    uint16_t start, peak, end;
    uint16_t ptx, pty;      // the optional extra point: x between the peak and the end, y
    uint8_t rand;           // LfoRandom
    uint16_t smooth;        // 0 no smoothing
    uint16_t depth;
    const uint8_t* drawn;   // the 86-byte drawn-shape field; a count of 0, 1 or above 17 is none
};

// Reads LFO `index` (0..3: LFO 1..4) from a patch image.
LfoParams lfo_params_from_patch(const uint8_t* patch, int32_t index);

struct LfoState {
    uint32_t phase;           // one cycle = 2^32
    bool ended;               // ENVELOPE mode reached the end of its cycle
    bool random_drawn;        // a random value has been drawn in this cycle
    uint32_t random;          // xorshift32 state
    int32_t previous_q24;     // random value of the previous cycle
    int32_t current_q24;      // random value of this cycle
    int32_t output_q24;       // the smoothed, slewed value before depth
    int32_t smooth_knob;      // SMOOTH the coefficient was made for; -1 before the first use
    int32_t smooth_q30;       // one-pole coefficient per sub-block; 0 = no smoothing
};

// Start-up state of LFO `index` (0..3) with its own random seed. Also builds the curve table.
void lfo_init(LfoState& s, int32_t index);

// Note-on for LFOs whose mode is not FREE: phase 0, ended and random_drawn cleared.
void lfo_reset(LfoState& s);

// A tempo division of a synced rate: 43 steps, d = octave * 3 + kind.
struct TempoDivision {
    int32_t octave;  // 0..14: one cycle per 2^(7 - octave) beats...
    int32_t kind;    // ...times 1 (0), 3/4 (1, dotted of the next shorter note) or 2/3 (2, triplet)
};
TempoDivision tempo_division(uint16_t rate);

// Phase increment per sample. Free: 0 at knob 0, 6.25 Hz at 0x8000, 100 Hz at 65535 (knob^4).
// Synced: the division of `rate` at the tempo rate (beats per sample, Q33), saturated.
uint32_t lfo_increment(uint16_t rate, bool sync, uint64_t tempo_rate_q33);

// The two readings the matrix offers of one LFO (Q24, 0..1.0).
struct LfoOutput {
    int32_t unipolar_q24;  // value x depth: scaled towards 0
    int32_t centred_q24;   // (value - 0.5) x depth + 0.5: scaled about the centre
};

// Once per sub-block of `frames` frames for an LFO some slot uses: the value at the current
// phase, then the phase advances. skew_mod and depth_mod are the previous sub-block's
// modulation sums (Q16 knob units, +-65536 the whole range).
LfoOutput lfo_evaluate(LfoState& s, const LfoParams& p, uint32_t increment, int32_t frames,
                       int32_t skew_mod, int32_t depth_mod);

// A FREE LFO that no slot uses: only the phase moves, by frames x increment.
void lfo_advance_free(LfoState& s, uint32_t increment, int32_t frames);

// The shape alone (RAND off), Q24 0..1.0, at `phase` (one cycle = 2^32; the PHASE offset is not
// added here) with skew 0..65535 (clamped). Drawn shape when the field holds one, else the points.
int32_t lfo_shape_q24(const LfoParams& p, uint32_t phase, int32_t skew);
