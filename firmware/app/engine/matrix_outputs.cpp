// The per-sub-block values the matrix hands on: the oscillators' input, the filter's values and
// the AMP gain, each the patch's knob with its sum added (and smoothed where the knob is).
#include "matrix_outputs.h"

#include "bytes.h"
#include "filterx/filter_common.h"
#include "fixed.h"
#include "osc/unison.h"
#include "synth/patch_read.h"

namespace {

// Turns matrix sums and knob values into the oscillators' input, the filter's frame and the AMP
// gain. smoothed_targets supplies the knob values that are to be smoothed; matrix_osc_input and
// matrix_filter_frame take the smoothed values and add the sums on top, so a sum acts at once,
// except on the warp amounts, which are slew-limited. The caller keeps the WarpSlew from one call
// to the next.
constexpr int64_t kTwelfthQ32 = 0x15555555;  // 1 / 12
constexpr int32_t kHalfRange = 32768;

// The rows of kOscParams are filled by position, so the order of these fields must match them.
struct OscParams {
    int32_t oct, semi, fine, pos, amt, level, detune, pan, blend;
};
const OscParams kOscParams[2] = {
    {A_OCT, A_SEMI, A_FINE, A_POS, A_AMT, A_LEVEL, A_DETUNE, A_PAN, A_BLEND},
    {B_OCT, B_SEMI, B_FINE, B_POS, B_AMT, B_LEVEL, B_DETUNE, B_PAN, B_BLEND},
};
struct OscDests {
    uint8_t oct, semi, fine, coarse, pos, warp, level, detune, pan, blend;
};
const OscDests kOscDests[2] = {
    {DEST_A_OCT, DEST_A_SEMI, DEST_A_FINE, DEST_A_COARSE, DEST_A_POS, DEST_A_WARP, DEST_A_LEVEL, DEST_A_DETUNE,
     DEST_A_PAN, DEST_A_BLEND},
    {DEST_B_OCT, DEST_B_SEMI, DEST_B_FINE, DEST_B_COARSE, DEST_B_POS, DEST_B_WARP, DEST_B_LEVEL, DEST_B_DETUNE,
     DEST_B_PAN, DEST_B_BLEND},
};

int32_t knob(const uint8_t* patch, int32_t p) { return int32_t(patch_u16(patch, p)); }

// The squared level law of the oscillators and the noise (Q15).
int32_t squared_level_q15(int32_t v) { return int32_t((uint32_t(v) * uint32_t(v) + 0x8000u) >> 17); }

// A semitone-scaled sum (+-32768 is +-64 semitones), Q24 semitones.
int64_t wide_semitones_q24(int32_t sum) { return int64_t(clamp_i32(sum, -kHalfRange, kHalfRange)) * 32768; }

// Moves at most WARP_SLEW per call, so a larger jump arrives over several calls.
int32_t slewed(int32_t from, int32_t to) { return clamp_i32(to, from - WARP_SLEW, from + WARP_SLEW); }

}  // namespace

int32_t modulated_knob(int32_t k, int32_t sum) { return clamp_i32(k + sum, 0, 65535); }

SmoothedValues smoothed_targets(const uint8_t* patch, uint32_t cutoff_random) {
    SmoothedValues t;
    const int32_t cutoff = clamp_i32(int32_t(patch_u32(patch, CUTOFF)), 0, ONE_Q24);
    const uint64_t u = expand_24(patch_u16(patch, RAND_CUT));
    // The random drop follows the square of the knob and is a share of the cutoff itself. With u
    // at 2^23 and cutoff_random at 32768, drop is 2^21, so the cutoff falls by an eighth.
    const uint64_t drop = (((u * u) >> 24) * cutoff_random) >> 16;
    t.v[SMOOTH_CUTOFF] = cutoff - int32_t((drop * uint64_t(cutoff)) >> 24);
    t.v[SMOOTH_RES] = knob(patch, RES);
    t.v[SMOOTH_DRIVE] = knob(patch, DRIVE);
    t.v[SMOOTH_FAT] = knob(patch, FAT);
    t.v[SMOOTH_A_POS] = knob(patch, A_POS);
    t.v[SMOOTH_B_POS] = knob(patch, B_POS);
    t.v[SMOOTH_A_AMT] = knob(patch, A_AMT);
    t.v[SMOOTH_B_AMT] = knob(patch, B_AMT);
    return t;
}

int32_t osc_pitch_mod_q24(const uint8_t* patch, int32_t o, const int32_t sums[DEST_COUNT], int32_t bend_q24) {
    const OscParams& p = kOscParams[o];
    const OscDests& d = kOscDests[o];
    const int32_t oct = patch_i8(patch, p.oct), semi = patch_i8(patch, p.semi);
    // The limit of +-100 also keeps the product with 2^24 inside 32 bits.
    const int32_t fine_q24 = clamp_i32(patch_i8(patch, p.fine), -100, 100) * ONE_Q24 / 100;
    // Octave and semitone sums move the knob through its steps and keep whole values.
    const int32_t ov = clamp_i32((oct + 4) * 8192 + sums[d.oct], 0, ONE_Q16);
    // Only the change from the knob's own octave is kept. With oct 0, a sum of 8192 makes ov
    // 40960, which rounds to step 5 and gives +1; a sum of 4000 rounds back to step 4 and gives 0.
    const int32_t octaves = ((ov * 8 + 0x8000) >> 16) - 4 - oct;
    // The division truncates, but the rounding in the next step recovers the exact semitone, so a
    // sum of 0 gives no change.
    const int32_t mv = clamp_i32((semi + 12) * ONE_Q16 / 24 + sums[d.semi], 0, ONE_Q16);
    const int32_t semitones = ((mv * 24 + 0x8000) >> 16) - 12 - semi;
    // Knob and sum together stay within one semitone. A knob at 50 with a sum of 32768 therefore
    // adds only the half semitone that is left.
    const int32_t fine = clamp_i32(fine_q24 + sums[d.fine] * 512, -ONE_Q24, ONE_Q24) - fine_q24;
    const int64_t total = int64_t(semitones) * ONE_Q24 + fine + wide_semitones_q24(sums[d.coarse]) + bend_q24 +
                          wide_semitones_q24(sums[DEST_MASTER_TUNE]);
    // Whole octaves are added after the scaling and so stay exact: the Q32 twelfth is rounded
    // down, and 12 semitones through it come out as 16777215, one short of an octave.
    return int32_t((total * kTwelfthQ32) >> 32) + octaves * ONE_Q24;
}

void matrix_osc_input(const MatrixSetup& m, const uint8_t* patch, const int32_t sums[DEST_COUNT],
                      const SmoothedValues& smoothed, int32_t bend_q24, WarpSlew& slew, OscFrameInput& in) {
    // This has to come first: the conditional fields below keep the patch's values when nothing
    // moves them.
    osc_frame_input_from_patch(in, patch);
    for (int32_t o = 0; o < 2; ++o) {
        const OscParams& p = kOscParams[o];
        const OscDests& d = kOscDests[o];
        // Indexing by o needs the B entry to follow the A entry directly, here and for the warp
        // amounts.
        in.pos[o] = modulated_knob(smoothed.v[SMOOTH_A_POS + o], sums[d.pos]);
        const int32_t amount = modulated_knob(smoothed.v[SMOOTH_A_AMT + o], sums[d.warp]);
        // On the first call there is no earlier amount to move from, so the target is taken whole.
        slew.amount[o] = slew.started ? slewed(slew.amount[o], amount) : amount;
        in.amount[o] = slew.amount[o];
        if (m.pitch[o] || bend_q24 != 0) in.pitch_oct_q24[o] = osc_pitch_mod_q24(patch, o, sums, bend_q24);
        if (dest_targeted(m, d.level)) in.level_q15[o] = squared_level_q15(modulated_knob(knob(patch, p.level), sums[d.level]));
        if (dest_targeted(m, d.detune))
            in.spread_q16[o] = unison_spread_q24(uint32_t(modulated_knob(knob(patch, p.detune), sums[d.detune]))) >> 8;
        if (dest_targeted(m, d.pan)) in.pan[o] = modulated_knob(knob(patch, p.pan), sums[d.pan]);
        if (dest_targeted(m, d.blend)) {
            const int32_t b = modulated_knob(knob(patch, p.blend), sums[d.blend]);
            // The square of 65535 fits in 32 bits only unsigned. A knob at 32768 gives 16384, a
            // quarter.
            in.blend_q16[o] = int32_t((uint32_t(b) * uint32_t(b)) >> 16);
        }
    }
    slew.started = true;
    // The sub follows the bend and the master tune alone, not the tuning of either oscillator.
    if (m.sub_pitch || bend_q24 != 0)
        in.sub_pitch_oct_q24 = int32_t(((int64_t(bend_q24) + wide_semitones_q24(sums[DEST_MASTER_TUNE])) * kTwelfthQ32) >> 32);
    if (dest_targeted(m, DEST_SUB_LEVEL)) in.sub_level_q15 = modulated_knob(knob(patch, SUB_LEVEL), sums[DEST_SUB_LEVEL]) >> 1;
    if (dest_targeted(m, DEST_NOISE_LEVEL))
        in.noise_level_q15 = squared_level_q15(modulated_knob(knob(patch, NOISE_LEVEL), sums[DEST_NOISE_LEVEL]));
    if (dest_targeted(m, DEST_NOISE_PITCH)) in.noise_pitch = modulated_knob(knob(patch, NOISE_PITCH), sums[DEST_NOISE_PITCH]);
}

void matrix_filter_frame(const uint8_t* patch, const int32_t sums[DEST_COUNT], const SmoothedValues& smoothed,
                         bool filter_stereo, FilterFrame& f) {
    // A sum of 65536 spans the whole Q24 range. Unlike the knobs below, the result is not clamped
    // here and may lie outside 0..2^24.
    f.cutoff = smoothed.v[SMOOTH_CUTOFF] + sums[DEST_CUTOFF] * 256;
    f.resonance = modulated_knob(smoothed.v[SMOOTH_RES], sums[DEST_RES]);
    f.drive = modulated_knob(smoothed.v[SMOOTH_DRIVE], sums[DEST_DRIVE]);
    f.fat = modulated_knob(smoothed.v[SMOOTH_FAT], sums[DEST_FAT]);
    f.mix = modulated_knob(knob(patch, FILTER_MIX), sums[DEST_FILTER_MIX]);
    f.stereo_offset = filter_stereo ? filter_stereo_offset(modulated_knob(knob(patch, FILTER_STEREO), sums[DEST_FILT_STEREO])) : 0;
}

// A sum of 0 gives unity, 32768 doubles the level and -32768 silences it; sums beyond those change
// nothing more.
int32_t amp_gain_q16(int32_t sum) { return clamp_i32(sum * 2 + ONE_Q16, 0, 2 * ONE_Q16); }
