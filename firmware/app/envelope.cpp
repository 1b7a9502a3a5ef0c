// Attack-hold-decay-sustain-release envelope: stage lengths from the knobs, stage changes, stepping.
#include "envelope.h"

#include "bytes.h"
#include "fixed.h"

namespace {


// Produces an envelope's level in Q30 one sample at a time, moving from attack through hold and
// decay to sustain, and from release to idle. env_setup turns knobs into stage lengths and curves,
// env_trigger starts the attack from them, and env_step shapes the level and counts remaining down
// until stage_done enters the next stage. env_constant_for and env_skip let a caller pass over
// flat stretches. An envelope needs env_reset, then env_setup, before its first trigger.
inline uint32_t at_least_1(uint32_t n) { return n ? n : 1; }

void enter_hold(Envelope& e) {
    e.stage = ENV_HOLD;
    // A length of 0 would wrap in env_step's countdown, so the hold lasts at least one sample, the
    // one that brings the level to 1.0.
    e.remaining = at_least_1(e.hold_samples);
}

void enter_attack(Envelope& e) {
    if (e.attack_samples == 0) {
        enter_hold(e);
        return;
    }
    e.stage = ENV_ATTACK;
    e.remaining = e.attack_samples;
    curve_segment_start(e.segment, e.remaining, e.curve_a);
}

void enter_decay(Envelope& e) {
    e.stage = ENV_DECAY;
    e.remaining = at_least_1(e.decay_samples);
    e.segment_stale = false;
    curve_segment_start(e.segment, e.remaining, e.curve_d);
}

void enter_sustain(Envelope& e) {
    e.stage = ENV_SUSTAIN;
    e.remaining = 0;
    e.level_q30 = e.sustain_q30;
}

void enter_release(Envelope& e, uint32_t n, const CurveShape& shape) {
    e.stage = ENV_RELEASE;
    e.remaining = at_least_1(n);
    e.release_start_q30 = e.level_q30;
    curve_segment_start(e.segment, e.remaining, shape);
}

void enter_idle(Envelope& e) {
    e.stage = ENV_IDLE;
    e.remaining = 0;
    e.level_q30 = 0;
}

// The stage after the one whose last sample has just been output.
void stage_done(Envelope& e) {
    switch (e.stage) {
        case ENV_ATTACK: enter_hold(e); break;
        case ENV_HOLD: enter_decay(e); break;
        case ENV_DECAY: enter_sustain(e); break;
        case ENV_RELEASE: enter_idle(e); break;
        default: break;
    }
}

inline int32_t scale_q30(int32_t x, int32_t g) {
    return static_cast<int32_t>((static_cast<int64_t>(x) * g) >> 30);
}

}  // namespace

uint32_t env_time_samples(uint16_t knob) {
    const uint64_t u = expand_q30(knob);
    const uint64_t u2 = (u * u) >> 30;
    const uint64_t u4 = (u2 * u2) >> 30;
    const uint64_t u5 = (u4 * u) >> 30;
    // With u at 0.5, u^5 is 1/32 and the result 44117 samples; at u = 1/17 it rounds down to 0,
    // which makes enter_attack go straight to the hold.
    return static_cast<uint32_t>((u5 * ENV_MAX_SAMPLES) >> 30);
}

int32_t env_sustain_q30(uint16_t knob) {
    const uint64_t u = expand_q30(knob);
    return static_cast<int32_t>((u * u) >> 30);
}

void env_reset(Envelope& e) {
    for (int i = 0; i < ENV_PARAM_COUNT; ++i) e.params[i] = 0;
    e.attack_samples = e.hold_samples = e.decay_samples = e.release_samples = 0;
    e.remaining = 0;
    e.level_q30 = e.attack_start_q30 = e.sustain_q30 = e.release_start_q30 = 0;
    e.curve_a = e.curve_d = e.curve_r = curve_from_knob(0x8000);
    curve_segment_start(e.segment, 1, e.curve_a);
    e.stage = ENV_IDLE;
    // params holds zeros here while the shapes come from 0x8000, so without this flag a first
    // set-up with curve knobs of 0 would pass as unchanged and keep the wrong shapes.
    e.curves_ready = false;
    e.segment_stale = false;
}

void env_setup(Envelope& e, const uint16_t params[ENV_PARAM_COUNT]) {
    // Must be compared before the loop below overwrites the stored params.
    const bool curves_same = e.curves_ready && e.params[ENV_P_CURVE_A] == params[ENV_P_CURVE_A] &&
                             e.params[ENV_P_CURVE_D] == params[ENV_P_CURVE_D] &&
                             e.params[ENV_P_CURVE_R] == params[ENV_P_CURVE_R];
    for (int i = 0; i < ENV_PARAM_COUNT; ++i) e.params[i] = params[i];
    e.attack_samples = env_time_samples(params[ENV_P_ATTACK]);
    e.hold_samples = env_time_samples(params[ENV_P_HOLD]);
    e.decay_samples = env_time_samples(params[ENV_P_DECAY]);
    e.release_samples = env_time_samples(params[ENV_P_RELEASE]);
    if (!curves_same) {
        e.curve_a = curve_from_knob(params[ENV_P_CURVE_A]);
        e.curve_d = curve_from_knob(params[ENV_P_CURVE_D]);
        e.curve_r = curve_from_knob(params[ENV_P_CURVE_R]);
        e.curves_ready = true;
    }
    // The sustain level isn't in use in these stages; env_trigger works it out from params when
    // the next attack starts.
    if (e.stage == ENV_IDLE || e.stage == ENV_RELEASE) return;
    const int32_t sustain = env_sustain_q30(params[ENV_P_SUSTAIN]);
    if (sustain == e.sustain_q30) return;
    e.sustain_q30 = sustain;
    if (e.stage == ENV_SUSTAIN) e.level_q30 = sustain;
    if (e.stage == ENV_DECAY && e.segment_stale) {
        // env_skip moved only the position, which didn't show while the sustain was 1.0; with a
        // new sustain the curve value counts, so the segment is first brought to that position.
        curve_segment_seek(e.segment, e.segment.position);
        e.segment_stale = false;
    }
}

void env_setup_from_patch(Envelope& e, const uint8_t* patch, int32_t first_offset) {
    uint16_t params[ENV_PARAM_COUNT];
    const uint8_t* p = patch + first_offset;
    for (int i = 0; i < ENV_PARAM_COUNT; ++i)
        params[i] = static_cast<uint16_t>(get_u16(p + 2 * i));
    env_setup(e, params);
}

void env_trigger(Envelope& e, bool legato) {
    e.attack_start_q30 = legato ? e.level_q30 : 0;
    e.level_q30 = e.attack_start_q30;
    e.sustain_q30 = env_sustain_q30(e.params[ENV_P_SUSTAIN]);
    e.segment_stale = false;
    enter_attack(e);
}

void env_release(Envelope& e) {
    if (e.stage == ENV_IDLE || e.stage == ENV_RELEASE) return;
    enter_release(e, e.release_samples, e.curve_r);
}

void env_fast_release(Envelope& e, uint32_t samples) {
    if (e.stage == ENV_IDLE) return;
    enter_release(e, samples, curve_from_knob(0x8000));
}

int32_t env_step(Envelope& e) {
    switch (e.stage) {
        case ENV_ATTACK: {
            const int32_t g = curve_segment_next(e.segment);
            // g is the share of the way still to go: from a start of 0.25, g = 0.5 gives 1 - 0.75
            // x 0.5 = 0.625.
            e.level_q30 = ONE_Q30 - scale_q30(ONE_Q30 - e.attack_start_q30, g);
            break;
        }
        case ENV_HOLD:
            e.level_q30 = ONE_Q30;
            break;
        case ENV_DECAY: {
            const int32_t g = curve_segment_next(e.segment);
            e.level_q30 = e.sustain_q30 + scale_q30(ONE_Q30 - e.sustain_q30, g);
            break;
        }
        case ENV_SUSTAIN:
            e.level_q30 = e.sustain_q30;
            // remaining is 0 in this stage, so the countdown below must not be reached.
            return e.level_q30;
        case ENV_RELEASE: {
            const int32_t g = curve_segment_next(e.segment);
            e.level_q30 = scale_q30(e.release_start_q30, g);
            break;
        }
        default:
            return e.level_q30;
    }
    // Entering sustain or idle also sets the level, so the last decay sample returns exactly the
    // sustain and the last release sample exactly 0.
    if (--e.remaining == 0) stage_done(e);
    return e.level_q30;
}

uint32_t env_constant_for(const Envelope& e) {
    switch (e.stage) {
        // A hold entered straight from a trigger (no attack) still shows the level it started
        // from; its first step brings it to 1.0.
        case ENV_HOLD: return e.level_q30 == ONE_Q30 ? e.remaining : 0;
        // With a sustain of 1.0 the decay spans nothing, so the curve can't move the level.
        case ENV_DECAY: return e.sustain_q30 == ONE_Q30 ? e.remaining : 0;
        case ENV_IDLE:
        case ENV_SUSTAIN: return 0xffffffffu;
        default: return 0;
    }
}

void env_skip(Envelope& e, uint32_t n) {
    if (n == 0) return;
    switch (e.stage) {
        case ENV_HOLD:
            e.level_q30 = ONE_Q30;
            break;
        case ENV_DECAY:
            // The level is 1.0 whatever the segment says; its state catches up on a sustain change.
            e.level_q30 = ONE_Q30;
            e.segment.position += n;
            e.segment_stale = true;
            break;
        default:
            return;
    }
    // A skip ends at the stage's end at the latest: with 100 samples left, a skip of 30 leaves 70,
    // while 100 or more enters the next stage with nothing carried over.
    e.remaining = n < e.remaining ? e.remaining - n : 0;
    if (e.remaining == 0) stage_done(e);
}
