// The modulation effects' LFO: a 32-bit phase, its triangle, and its rate free or synced to the
// tempo.
#pragma once

#include <stdint.h>

// The increment of 20 Hz, the top of the free rate law.
constexpr uint32_t MOD_LFO_TOP_INCREMENT = 1947080;

// Free rate: k^4 times the top increment (k the RATE knob as a fraction, in Q24).
uint32_t mod_lfo_free_increment(uint32_t knob, uint32_t top_increment);
// Synced rate: one of 31 steps from one cycle per 128 beats to eight per beat, each a power of
// two of the tempo rate (beats per sample, Q33) times 1, 4/3 or 3/4; saturated.
uint32_t mod_lfo_synced_increment(uint32_t knob, uint64_t tempo_rate_q33);
// The flanger's and phaser's rate: free or synced by their BPM switch.
inline uint32_t mod_lfo_increment(uint32_t knob, bool synced, uint64_t tempo_rate_q33) {
    return synced ? mod_lfo_synced_increment(knob, tempo_rate_q33) : mod_lfo_free_increment(knob, MOD_LFO_TOP_INCREMENT);
}

// 0 up to 2^31 and back over one cycle.
inline uint32_t mod_lfo_triangle(uint32_t phase) { return phase < 0x80000000u ? phase : ~phase; }
