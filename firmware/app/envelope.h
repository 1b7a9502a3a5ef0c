// Attack-hold-decay-sustain-release envelope with curved segments (ENV1 per voice, ENV2, ENV3).
#pragma once

#include <stdint.h>

#include "curve.h"

enum EnvStage : uint8_t { ENV_IDLE, ENV_ATTACK, ENV_HOLD, ENV_DECAY, ENV_SUSTAIN, ENV_RELEASE };

// Knob order of an envelope's parameters, as they lie in the patch.
enum EnvParam : uint8_t {
    ENV_P_ATTACK, ENV_P_HOLD, ENV_P_DECAY, ENV_P_SUSTAIN, ENV_P_RELEASE,
    ENV_P_CURVE_A, ENV_P_CURVE_D, ENV_P_CURVE_R, ENV_PARAM_COUNT
};

// Longest stage: knob 65535 is 32.0 s at the engine rate.
constexpr uint32_t ENV_MAX_SAMPLES = 0x158ab4;  // 1411764

struct Envelope {
    uint16_t params[ENV_PARAM_COUNT];  // as last set up
    uint32_t attack_samples;
    uint32_t hold_samples;
    uint32_t decay_samples;
    uint32_t release_samples;
    uint32_t remaining;        // samples left in the current stage
    int32_t level_q30;         // current output, 0..1.0
    int32_t attack_start_q30;
    int32_t sustain_q30;
    int32_t release_start_q30;
    CurveShape curve_a, curve_d, curve_r;  // from the curve knobs, rebuilt when they change
    CurveSegment segment;      // the running attack, decay or release
    uint8_t stage;             // EnvStage
    bool curves_ready;         // the curve shapes match params
    bool segment_stale;        // a skipped decay left the segment's state behind its position
};

// Stage length in samples of a time knob: u^5 x 1411764, u the knob as Q30.
uint32_t env_time_samples(uint16_t knob);
// Sustain level of a sustain knob: u^2, Q30.
int32_t env_sustain_q30(uint16_t knob);

// A zeroed envelope is idle; env_setup before the first trigger.
void env_reset(Envelope& e);

// Stores the params (attack, hold, decay, sustain, release, curve A, D, R) and the stage lengths.
// Outside idle and release the new sustain takes effect at once (a running decay heads for it).
// The running stage keeps its length; new lengths apply from the next stage entered.
void env_setup(Envelope& e, const uint16_t params[ENV_PARAM_COUNT]);
// The same from the 8 knobs at first_offset of a patch (the envelope's ATTACK field).
void env_setup_from_patch(Envelope& e, const uint8_t* patch, int32_t first_offset);

// Restarts at the attack, from the current level when legato, else from 0.
void env_trigger(Envelope& e, bool legato);
// Enters the release from the current level; nothing when idle or already releasing.
void env_release(Envelope& e);
// A straight release of the given length (at least 1) from the current level, from any stage
// but idle (also cutting short a running release).
void env_fast_release(Envelope& e, uint32_t samples);

// Advances one sample and returns the level (Q30).
int32_t env_step(Envelope& e);

// Samples for which the level stays as it is from now on, barring a new set-up or event:
// the rest of a hold once it is at 1.0, the rest of a decay towards a sustain of 1.0,
// 0xffffffff in sustain and idle; 0 otherwise.
uint32_t env_constant_for(const Envelope& e);
// Advances n samples at once, for n <= env_constant_for(e), without per-sample work.
void env_skip(Envelope& e, uint32_t n);

inline bool env_sounding(const Envelope& e) { return e.stage != ENV_IDLE; }
