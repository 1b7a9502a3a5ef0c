// Note starts of a voice: voice-control steps, per-note randoms, phase starts; voice resets.
#include "osc/WarpOscillator.h"

#include "bytes.h"
#include "fixed.h"
#include "osc/osc_fields.h"

namespace {

// Separate streams: phase draws happen only on fresh starts and vary with the patch, and must not
// shift the per-note randoms.
constexpr uint32_t VOICE_RANDOM_SEED = 0x6c8e9cf5;
constexpr uint32_t PHASE_RANDOM_SEED = 0x2545f491;

// trunc(v x 2^shift / d) without 64-bit division; needs (d - 1) << shift and (|v| / d) << shift
// to stay within 32 bits.
int32_t scaled_quotient(int32_t v, int32_t shift, uint32_t d) {
    const uint32_t m = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
    // Whole part and remainder are scaled separately. For a tune of 100, 10^6 / 15625 = 64 and 64
    // << 18 is 2^24, one semitone.
    const uint32_t q = ((m / d) << shift) + (((m % d) << shift) / d);
    return v < 0 ? -int32_t(q) : int32_t(q);
}

int16_t top_signed(uint32_t r) { return int16_t(uint16_t(r >> 16)); }

}  // namespace

void osc_streams_init(OscStreams& s) {
    s.voice_random = VOICE_RANDOM_SEED;
    s.phase_random = PHASE_RANDOM_SEED;
    s.step = 0;
    s.step_reset = true;
}

void osc_streams_patch_applied(OscStreams& s, const uint8_t* patch) {
    const uint32_t steps = field_u8(patch, OF_VOICES);
    // A step beyond the new count restarts at 0; step 5 with 4 steps would otherwise go on at 2. A
    // step still in range carries on.
    if (steps >= 1 && steps <= 8 && s.step >= steps) s.step_reset = true;
}

void osc_voice_reset(OscVoiceState& v) {
    // The noise state survives the reset; zero counts as unseeded.
    const uint32_t seed = v.noise_seed ? v.noise_seed : NOISE_SEED;
    v = OscVoiceState{};
    v.noise_seed = seed;
    v.step = 0xff;
    v.gain_l_q24 = v.gain_r_q24 = v.vol_q24 = ONE_Q24;
}

// Advances the shared streams in s and returns the cutoff random, which v does not keep. Unless
// fresh, v's phases and warp state run on.
uint16_t osc_note_start(OscVoiceState& v, const uint8_t* patch, bool fresh, OscStreams& s,
                        const OscVoiceState* newest, const int32_t* phase_knobs) {
    // Voice-control step: tune v^3 / 10^6 semitones, pan v |v| / 20000.
    int32_t tune = 0, pan = 0;
    const uint32_t steps = field_u8(patch, OF_VOICES);
    if (steps >= 1 && steps <= 8) {
        // After a reset the first note takes step 0 itself; with 3 steps the notes then go 0, 1,
        // 2, 0.
        const uint32_t k = s.step_reset ? 0 : (uint32_t(s.step) + 1) % steps;
        s.step_reset = false;
        s.step = uint8_t(k);
        v.step = uint8_t(k);
        const int32_t t = field_s8(patch, OF_V1_TUNE + int32_t(k));
        const int32_t p = field_s8(patch, OF_V1_PAN + int32_t(k));
        tune = scaled_quotient(t * t * t, 18, 15625);          // x 2^24 / 10^6
        // p |p| keeps the sign; 100 gives 8 << 20, half of full scale and so the hard side.
        pan = scaled_quotient(p * (p < 0 ? -p : p), 20, 1250);  // x 2^24 / 20000
    } else {
        v.step = 0xff;
    }

    // Per-note randoms, always four draws: tune, pan, volume, cutoff.
    v.rand_tune = top_signed(xorshift32(&s.voice_random));
    v.rand_pan = top_signed(xorshift32(&s.voice_random));
    v.rand_vol = uint16_t(xorshift32(&s.voice_random) >> 16);
    const uint16_t cutoff = uint16_t(xorshift32(&s.voice_random) >> 16);

    const uint32_t ut = expand_24(field_u16(patch, OF_RAND_TUNE));
    // Cubed for fine control: half the knob allows about 1/8 semitone either way, the full knob
    // one semitone.
    const uint32_t ut3 = mul_shr_u(mul_shr_u(ut, ut, 24), ut, 24);
    v.tune_q24 = tune + int32_t((int64_t(ut3) * v.rand_tune) >> 15);

    const uint32_t up = expand_24(field_u16(patch, OF_RAND_PAN));
    const int32_t spread = int32_t(mul_shr_u(up, up, 24) >> 1);
    // Step and random pan together may pass the sides; the clamp keeps the position given to the
    // pan law in 0..1.
    pan = clamp_i32(pan + int32_t((int64_t(spread) * v.rand_pan) >> 15), -(ONE_Q24 / 2), ONE_Q24 / 2);
    int32_t gl = ONE_Q24, gr = ONE_Q24;
    if (pan != 0) pan_law_q24(pan + ONE_Q24 / 2, &gl, &gr);

    int32_t vol = ONE_Q24;
    const uint32_t rv = field_u16(patch, OF_RAND_VOL);
    if (rv != 0) {
        const uint32_t u = expand_24(rv);
        const uint32_t octaves = mul_shr_u(mul_shr_u(u, u, 24), 0x3fc7f0e, 24);  // up to 3.986, Q24
        // The exponent is never positive, so the random only lowers the volume: full knob and a
        // mid draw give 2^-1.993, about 0.25.
        vol = int32_t(exp2_q24(-int32_t(mul_shr_u(octaves, v.rand_vol, 16)), 24));
    }
    v.vol_q24 = vol;
    v.gain_l_q24 = mul_shr(gl, vol, 24);
    v.gain_r_q24 = mul_shr(gr, vol, 24);

    if (fresh) {
        v.warp = OscWarpState{};
        // Drawn once for both oscillators, so their first phases share one random value.
        const uint32_t first = xorshift32(&s.phase_random);
        for (int32_t o = 0; o < 2; ++o) {
            const int32_t at = o * OSC_B_OFFSET;
            const uint32_t knob = phase_knobs ? uint32_t(clamp_i32(phase_knobs[o], 0, 65535))
                                              : field_u16(patch, at + OF_PHASE);
            if (knob == 0xffff) {
                // The top knob value continues the newest voice's phases; without another voice v
                // keeps its own. Neither case draws randoms for this oscillator.
                if (newest && newest != &v)
                    for (int32_t i = 0; i < OSC_PHASES; ++i) v.phase[o][i] = newest->phase[o][i];
                continue;
            }
            const uint32_t rnd = field_u16(patch, at + OF_RAND);
            // The square fits 32 bits as a fraction of a cycle: 0x8000 gives 2^30, so offsets stay
            // below a quarter cycle.
            const uint32_t depth = rnd * rnd;
            for (int32_t i = 0; i < OSC_PHASES; ++i) {
                const uint32_t r = i == 0 ? first : xorshift32(&s.phase_random);
                v.phase[o][i] = (knob << 16) + mul_shr_u(r, depth, 32);
            }
        }
    }
    return cutoff;
}
