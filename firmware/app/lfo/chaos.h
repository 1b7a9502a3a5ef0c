// The two chaos sources: a Lorenz and a Rössler attractor integrated by Euler steps per sub-block.
#pragma once

#include <stdint.h>

constexpr int32_t CHAOS_COUNT = 2;
enum ChaosKind : int32_t { CHAOS_LORENZ = 0, CHAOS_ROSSLER = 1 };  // chaos 1, chaos 2
// Patch offsets of the two rates (u16); each BPM switch (u8) follows at +2. Checked against
// params.def by the synthesizer.
constexpr int32_t CHAOS_RATE_OFFSET[CHAOS_COUNT] = {698, 702};

struct ChaosParams {
    uint16_t rate;  // free: knob; synced: one of 43 tempo divisions
    bool sync;
};

// Reads CHAOS1_RATE/SYNC (kind 0) or CHAOS2_RATE/SYNC (kind 1) from a patch image.
ChaosParams chaos_params_from_patch(const uint8_t* patch, int32_t kind);

struct ChaosState {
    int32_t kind;     // ChaosKind
    int32_t x, y, z;  // Q20
};

// Integration speed, Q16 time units per second. Free: 1000 x 65536 x (rate / 65536)^5.
// Synced: 2^(octave - 7) x beats per second x the division's factor (1, 4/3, 3/2).
uint32_t chaos_speed(uint16_t rate, bool sync, int32_t bpm_x100);

// Starts at (1, 1, 1) and runs the settling steps that bring the state onto its attractor.
void chaos_init(ChaosState& s, int32_t kind);

// One sub-block of `frames` frames (0..16) at `speed`. A state that leaves +-99.0 restarts as
// chaos_init does and stops advancing for this sub-block.
void chaos_advance(ChaosState& s, uint32_t speed, int32_t frames);

// Outputs, Q24 clamped to 0..1.0, centred on 0.5.
int32_t chaos_x_q24(const ChaosState& s);
int32_t chaos_y_q24(const ChaosState& s);

// The pieces of chaos_advance. Total time step of a sub-block (Q30 time units, the Rössler
// source runs about 2.91 times faster), the number of Euler sub-steps it is cut into (1..16,
// at most one per frame), and one simultaneous Euler step of length h.
int64_t chaos_total_step_q30(int32_t kind, uint32_t speed, int32_t frames);
int32_t chaos_substeps(int64_t total_q30, int32_t frames);
void chaos_euler_step(ChaosState& s, int32_t h_q30);
