// One of the eight voices: its oscillators' state, its amplitude envelope, its note and glide.
#pragma once

#include <stdint.h>

#include "envelope.h"
#include "osc/WarpOscillator.h"

constexpr int32_t VOICE_COUNT = 8;
constexpr int32_t VOICE_GAIN_Q30 = 0x1353bf2f;  // 0.302: eight voices at full level stay in range
constexpr int32_t DECLICK_SAMPLES = 256;
constexpr uint32_t NO_GLIDE = 0xffffffffu;

struct Voice {
    OscVoiceState osc;
    Envelope env1;
    uint32_t age;
    int32_t note;      // -1 when reset
    bool gate;
    uint8_t channel;
    int32_t mpe_bend;           // its channel's bend, -8192..8191 about the centre
    int32_t mpe_pressure_q24;   // its channel's pressure and Y, 0..1.0, followed per block
    int32_t mpe_y_q24;
    int32_t mpe_pos[2];         // MPE slots' sums on A and B WT POS (Q16 knob offsets)
    uint32_t mpe_age;           // the age the MPE values were taken at
    int32_t gain_q30;           // VOICE_GAIN_Q30, times the MPE slots' AMP factor
    int32_t pitch_q24;          // current pitch including glide, Q24 note
    int32_t target_q24;         // the note's own pitch
    int32_t glide_offset_q24;   // start pitch minus target of the running glide
    uint32_t glide_progress;    // 0..0xffffffff; NO_GLIDE when none runs
    uint32_t glide_rate;        // progress per sample
    int32_t declick_last[BUS_COUNT];
    int32_t declick_offset[BUS_COUNT];
    int32_t declick_count;
    bool restarted;
};

inline bool voice_sounding(const Voice& v) { return env_sounding(v.env1); }

// The sounding voice with the latest start stamp among the eight, other than `except` (null for
// any); null when none sounds.
inline const Voice* newest_sounding(const Voice voices[VOICE_COUNT], const Voice* except = nullptr) {
    const Voice* newest = nullptr;
    for (int32_t i = 0; i < VOICE_COUNT; ++i) {
        const Voice& v = voices[i];
        if (&v != except && voice_sounding(v) && (!newest || v.age > newest->age)) newest = &v;
    }
    return newest;
}
