// The three-band OTT compressor.
#include "compressor_ott.h"

#include "dyn_level.h"
#include "fixed.h"
#include "fx_trig.h"
#include "synth/patch_read.h"

const int32_t OTT_UPWARD_OFFSET_DB[OTT_BANDS] = {458752, 760218, 347341};  // 7.0, 11.6, 5.3 dB

namespace {

constexpr int64_t SQRT2_Q30 = 1518500250;
constexpr int32_t LOW_CROSSOVER_Q24 = 152923;     // pi 128 Hz / rate, radians
constexpr int32_t HIGH_CROSSOVER_Q24 = 2986783;   // pi 2500 Hz / rate
constexpr int64_t POWER_COEFF_Q20 = 4743;         // a 5 ms mean
// The counter is raised before the test, so the fourth frame after an update triggers the next.
constexpr int32_t UPDATE_FRAMES = 3;              // update when the counter passes this
constexpr int32_t MAX_CUT_DB = -40 * 65536;
constexpr int32_t MAX_BOOST_DB = 36 * 65536;
constexpr int32_t BAND_WEIGHT_Q24[OTT_BANDS] = {28491787, ONE_Q24, 28491787};  // +4.6 dB outside
constexpr int32_t BAND_LIMIT = 2 * ONE_Q24;
constexpr uint32_t RELEASE_STEP = 94548;          // log2(e) in Q16
constexpr int32_t HIGH_RELEASE_Q16 = 30671;       // the high band releases in 0.468 of the time

// Downward threshold laws -135.2, -120.8 and -142.0 dB at full THRESH (Q30 factors, times 4).
constexpr int64_t THRESHOLD_LAW[OTT_BANDS] = {-2215117, -1979187, -2326528};

OttCrossover crossover(int32_t w_q24) {
    const int64_t g = int64_t(fx_tan_q24(w_q24)) * 64;
    const uint64_t den = uint64_t(((g * (g + SQRT2_Q30)) >> 30) + ONE_Q30);
    return {int32_t(g), int32_t(udiv64(uint64_t(1) << 60, uint32_t(den)))};
}

struct Split {
    int32_t low, high;
};

// One trapezoidal section with memories z: its low-pass and high-pass outputs.
Split section(const OttCrossover& x, int32_t* z, int32_t u) {
    // The band-pass is solved in closed form from the input and both memories, so the feedback
    // loop has no sample of delay. Each memory must be used before its own update: z[0] here, z[1]
    // here and in the low-pass.
    const int64_t v = ((int64_t(u - z[1]) * x.g) >> 30) + z[0];
    const int32_t bp = int32_t((v * x.normaliser) >> 30);
    z[0] = 2 * bp - z[0];
    const int32_t lp = int32_t((int64_t(x.g) * bp >> 30) + z[1]);
    z[1] = 2 * lp - z[1];
    return {lp, int32_t(u - ((SQRT2_Q30 * bp) >> 30) - lp)};
}

// Six sections: the first splits x at 128 Hz, the second takes its low-pass again (the low band),
// the third its high-pass again (h); the fourth splits h at 2.5 kHz, the fifth takes its
// low-pass again (the mid band), the sixth its high-pass again (the high band).
void split_bands(const OttComp& c, OttChannel& ch, int32_t x, int32_t band[OTT_BANDS]) {
    // Two equal sections in a row double the slope to 24 dB per octave. Each call has its own pair
    // of memories in ch.z, so no index may be shared.
    const Split first = section(c.low_x, ch.z[0], x);
    band[0] = section(c.low_x, ch.z[1], first.low).low;
    const int32_t h = section(c.low_x, ch.z[2], first.high).high;
    const Split fourth = section(c.high_x, ch.z[3], h);
    band[1] = section(c.high_x, ch.z[4], fourth.low).low;
    band[2] = section(c.high_x, ch.z[5], fourth.high).high;
}

int32_t clamp(int64_t v, int32_t limit) { return int32_t(v > limit ? limit : v < -limit ? -limit : v); }

// Above the downward threshold the gain is a cut, below the upward one a boost, and between them 0
// dB. In the low band with a threshold of -30 dB and slopes of -0.75 and 1, a level of -10 dB
// gives -15 dB, and -57 dB, 20 under the upward threshold of -37, gives +20 dB.
int32_t band_gain_db(const OttComp& c, int32_t b, int32_t level_db) {
    const int32_t down = c.now.down_db[b];
    if (level_db > down) {
        const int32_t g = int32_t((int64_t(level_db - down) * c.now.down_slope) >> 16);
        return g < MAX_CUT_DB ? MAX_CUT_DB : g;
    }
    const int32_t up = down - OTT_UPWARD_OFFSET_DB[b];
    if (level_db >= up) return 0;
    const int32_t g = int32_t((int64_t(up - level_db) * c.now.up_slope) >> 16);
    return g > MAX_BOOST_DB ? MAX_BOOST_DB : g;
}

void update_bands(OttComp& c, bool forced) {
    for (int32_t b = 0; b < OTT_BANDS; ++b) {
        const int64_t p = c.power[b];
        // An eighth more power, about 0.5 dB, is enough to force the next update early.
        c.bound[b] = p + (p >> 3);
        // Power is Q32, so 32 is taken off its log, and halving turns power into amplitude. A
        // power of 2^28 gives -4, then -2 octaves, about -12 dB.
        const int32_t level = p > 0 ? (log2_q16(uint64_t(p)) - 32 * 65536) >> 1 : DB_SILENCE_Q16;
        // A rise is taken at once; otherwise the held level falls by its release rate for each
        // frame counted since the last update.
        if (level > c.held[b]) {
            c.held[b] = level;
        } else {
            const int64_t fallen = int64_t(c.held[b]) - int64_t(c.counter) * c.release[b];
            c.held[b] = fallen < DB_SILENCE_Q16 ? DB_SILENCE_Q16 : int32_t(fallen);
        }
        const int32_t level_db = int32_t((int64_t(c.held[b]) * DB_PER_OCTAVE_Q16) >> 16);
        const int32_t gain_db = band_gain_db(c, b, level_db);
        const int32_t target = int32_t((int64_t(gain_from_db_q24(gain_db)) * BAND_WEIGHT_Q24[b]) >> 24);
        // A forced update jumps to the new gain so that an attack is caught on the same frame. A
        // regular one takes a quarter of the way now, and the next three frames add the same step.
        if (forced) {
            c.gain[b] = target;
            c.gain_step[b] = 0;
        } else {
            c.gain_step[b] = (target - c.gain[b]) / 4;
            c.gain[b] += c.gain_step[b];
        }
        c.level_db[b] = level_db;
        c.gain_db[b] = gain_db;
    }
    // Cleared only after the loop, since every band's release uses the count.
    c.counter = 0;
}

void glide_start(OttComp& c, int32_t frames) {
    for (int32_t b = 0; b < OTT_BANDS; ++b) c.step.down_db[b] = (c.target.down_db[b] - c.now.down_db[b]) / frames;
    c.step.down_slope = (c.target.down_slope - c.now.down_slope) / frames;
    c.step.up_slope = (c.target.up_slope - c.now.up_slope) / frames;
}

void glide_step(OttComp& c) {
    for (int32_t b = 0; b < OTT_BANDS; ++b) c.now.down_db[b] += c.step.down_db[b];
    c.now.down_slope += c.step.down_slope;
    c.now.up_slope += c.step.up_slope;
}

}  // namespace

// Touches the targets alone, so it can be called while the other compressor runs.
void ott_aim_thresholds(OttComp& c, const uint8_t* image) {
    const int64_t t = expand_q30(patch_u16(image, OTT_THRESH));
    const int64_t t2 = (t * t) >> 30;
    // THRESH acts squared: half way gives a quarter of the law, -33.8 dB for the low band.
    for (int32_t b = 0; b < OTT_BANDS; ++b) c.target.down_db[b] = int32_t((t2 * THRESHOLD_LAW[b]) >> 30) * 4;
}

void ott_setup(OttComp& c, const uint8_t* image, bool fresh) {
    if (fresh) {
        for (OttChannel& ch : c.ch) ch = OttChannel{};
        for (int32_t b = 0; b < OTT_BANDS; ++b) {
            // With the bound at zero, the first power above zero forces an update, which sets the
            // gains directly instead of ramping them up from 0.
            c.power[b] = c.bound[b] = 0;
            c.held[b] = c.gain[b] = c.gain_step[b] = 0;
        }
        c.counter = 0;
    }
    c.low_x = crossover(LOW_CROSSOVER_Q24);
    c.high_x = crossover(HIGH_CROSSOVER_Q24);
    ott_aim_thresholds(c, image);
    const int32_t depth = int32_t(patch_u16(image, OTT_DEPTH));
    // Full DEPTH gives a slope of -0.75: 4 dB more input leaves 1 dB more output, a 4:1 ratio. The
    // unsigned product is needed, as 65535 * 49152 exceeds the signed range.
    c.target.down_slope = -int32_t((uint32_t(depth) * 49152u) >> 16);
    c.target.up_slope = int32_t((uint32_t(patch_u16(image, OTT_UPWARD)) * uint32_t(depth)) >> 16);
    if (fresh) c.now = c.target;
    const uint32_t time = dyn_time_ms_q16(patch_u16(image, OTT_TIME));
    for (int32_t b = 0; b < OTT_BANDS; ++b) {
        const uint32_t t_ms = b == 2 ? uint32_t((uint64_t(time) * HIGH_RELEASE_Q16) >> 16) : time;
        const uint64_t samples_q16 = udiv64(uint64_t(t_ms) * 44117, 1000);
        // log2(e) divided by the time in samples, so the held amplitude falls by a factor of e in
        // that time. 100 ms is about 4412 samples, or 21 Q16 units per sample.
        c.release[b] = int32_t(udiv64(uint64_t(RELEASE_STEP) << 16, uint32_t(samples_q16 ? samples_q16 : 1)));
    }
    const int64_t gain = expand_q30(patch_u16(image, OTT_GAIN));
    // The squared gain is applied with a shift of 28 instead of 30, a factor of 4: half the knob
    // is unity and the full knob +12 dB.
    c.output_gain = int32_t((gain * gain) >> 30);
    dyn_mix_targets(c.mix, patch_u16(image, OTT_MIX));
    if (fresh) dyn_mix_jump(c.mix);
}

void ott_process(OttComp& c, int32_t* left, int32_t* right, int32_t frames) {
    // Also protects the divisions in glide_start.
    if (frames <= 0) return;
    glide_start(c, frames);
    for (int32_t i = 0; i < frames; ++i) {
        glide_step(c);
        int32_t bands[2][OTT_BANDS];
        split_bands(c, c.ch[0], left[i], bands[0]);
        if (right) split_bands(c, c.ch[1], right[i], bands[1]);
        // Without a right channel the left counts twice, so mono reads the same level as stereo
        // with equal channels.
        const int32_t (&r)[OTT_BANDS] = right ? bands[1] : bands[0];
        bool rising = false;
        for (int32_t b = 0; b < OTT_BANDS; ++b) {
            const int64_t l2 = int64_t(bands[0][b]) * bands[0][b], r2 = int64_t(r[b]) * r[b];
            c.power[b] += (((l2 + r2) >> 16) - c.power[b]) * POWER_COEFF_Q20 >> 20;
            rising = rising || c.power[b] > c.bound[b];
        }
        // The increment stands first so that it also happens on a rising frame; update_bands needs
        // the current frame in its count. One rising band updates all three.
        if (++c.counter > UPDATE_FRAMES || rising) {
            update_bands(c, rising);
        } else {
            for (int32_t b = 0; b < OTT_BANDS; ++b) c.gain[b] += c.gain_step[b];
        }
        for (int32_t ch = 0; ch < (right ? 2 : 1); ++ch) {
            int32_t& x = ch == 0 ? left[i] : right[i];
            const int32_t* band = bands[ch];
            // Both channels share the band gains, which keeps the stereo image in place.
            const int64_t sum = int64_t(band[0]) * c.gain[0] + int64_t(band[1]) * c.gain[1] + int64_t(band[2]) * c.gain[2];
            const int32_t y = clamp(sum >> 24, BAND_LIMIT);
            const int32_t d = dc_track(c.ch[ch].dc, dyn_mix_step(c.mix, x, y));
            x = int32_t((int64_t(c.output_gain) * d) >> 28);
        }
    }
    // Removes what the truncated glide steps left over.
    c.now = c.target;
}
