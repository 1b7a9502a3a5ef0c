// The four-voice chorus.
#include "chorus.h"

#include "bytes.h"
#include "fixed.h"
#include "fx_line.h"
#include "fx_trig.h"
#include "mod_lfo.h"
#include "mod_line.h"
#include "synth/patch_read.h"

namespace {

// Line positions wrap by an AND with this mask, which works only while CHORUS_LINE_SAMPLES is a
// power of two.
constexpr int32_t kMask = CHORUS_LINE_SAMPLES - 1;
constexpr uint32_t kTopIncrement = 1947060;  // 20 Hz
constexpr int32_t kFeedbackQ24 = 15938355;   // 0.95
constexpr int32_t kShortestQ16 = 289129;     // 0.1 ms in samples
constexpr int32_t kDelayRangeQ16 = 57825882; // 20 ms more at full DELAY
// The share of the remaining distance covered per sample. This one settles with a time constant of
// about 31 samples, the slow one below with about 882 samples, or 20 ms.
constexpr int32_t kFastGlideQ24 = 540998;    // 0.0322460
constexpr int32_t kSlowGlideQ24 = 19014;     // 0.0011333
// The low-pass: 50 Hz 2^(8.2291 k) as a fraction of the rate (log2, Q24), held within limits.
constexpr int32_t kLowestLog2Q24 = -164168616;
// 2^8.2291 is about 300, so the knob runs from 50 Hz to about 15 kHz.
constexpr int32_t kOctavesQ24 = 138061388;
constexpr uint32_t kRatioMinQ32 = 1945620;     // 0.000453
constexpr uint32_t kRatioMaxQ32 = 1669754436;  // 0.38877
constexpr int32_t kQLimitQ30 = 759253581;      // 0.70711

// The knob is squared to give finer control over short delays: half way adds a quarter of the 20
// ms, for 5.1 ms in all.
int32_t base_delay_q16(uint32_t knob) {
    const int64_t k = expand_24(knob);
    return kShortestQ16 + int32_t((((k * k) >> 24) * kDelayRangeQ16) >> 24);
}

// s = sin(pi fc / 2 rate), f = 2 s, q = min(0.70711, 1 / s - s).
void set_filter(ChorusState& s, uint32_t knob) {
    const int32_t log2_ratio = kLowestLog2Q24 + int32_t((int64_t(expand_24(knob)) * kOctavesQ24) >> 24);
    // The 32 added to the exponent turns the fraction into Q32: at knob 0, 2^(32 - 9.785) is about
    // 4867500, which is 50 Hz over the rate.
    uint32_t ratio = exp2_q24(log2_ratio, 32);
    ratio = ratio < kRatioMinQ32 ? kRatioMinQ32 : ratio > kRatioMaxQ32 ? kRatioMaxQ32 : ratio;
    const int32_t sine = fx_sin_q24(ratio >> 2);
    // Q24 to Q30 would be a shift by 6; the seventh bit is the factor 2 in f = 2 s.
    s.filter_f_q30 = sine << 7;
    // The quotient saturates just below 2 when s is 0.5 or less. That does not change q, since 2 -
    // 0.5 is still above the 0.70711 limit.
    const int64_t stable = int64_t(div_q30(ONE_Q24, uint32_t(sine))) - (int64_t(sine) << 6);
    s.filter_q_q30 = stable < kQLimitQ30 ? int32_t(stable) : kQLimitQ30;
}

// Silences the lines and filters but leaves the LFO phase running and the glides untouched;
// chorus_setup sets the glides itself once their targets are known.
void clear(ChorusState& s) {
    for (ChorusVoice& v : s.voice) fill_bytes(reinterpret_cast<uint8_t*>(v.line), 0, int32_t(sizeof v.line));
    for (ModSvf& f : s.filter) f = ModSvf{0, 0, 0};
    s.pos = 0;
}

// The delay voice v aims at for LFO phase `phase`.
int32_t delay_target_q16(const ChorusState& s, int32_t v, uint32_t phase, int32_t depth_q16) {
    // Adding v quarter turns relies on unsigned wrap-around: voice v = 3 runs 270 degrees ahead,
    // and a sum past 2^32 is just the next cycle.
    const uint32_t tri = mod_lfo_triangle(phase + uint32_t(v) * (1u << 30));
    // v >> 1 picks the delay knob while run picks the channel with v & 1, so each channel gets one
    // voice from DELAY 1 and one from DELAY 2.
    return int32_t((int64_t(depth_q16) * (tri >> 16)) >> 16) + s.base_q16[v >> 1];
}

// One sample of a voice at LFO phase `phase`: the line's output, which the line then takes back
// with the voice's input.
int32_t voice_step(ChorusState& s, int32_t v, uint32_t phase, int32_t depth, int32_t fb, int32_t pos, int32_t in,
                   bool quiet) {
    ChorusVoice& voice = s.voice[v];
    // Two one-pole glides in series: the second follows the first, and only the second sets the
    // read position. They round the triangle's corners and spread a knob change over time, where a
    // jump in the delay would click.
    voice.fast_q16 += int32_t((int64_t(delay_target_q16(s, v, phase, depth) - voice.fast_q16) * kFastGlideQ24) >> 24);
    voice.slow_q16 += int32_t((int64_t(voice.fast_q16 - voice.slow_q16) * kSlowGlideQ24) >> 24);
    // The read comes before the write, so the newest sample in the line is the one at pos - 1.
    const int32_t y = mod_line_cubic(voice.line, kMask, mod_line_position(pos - 1, voice.slow_q16, CHORUS_LINE_SAMPLES));
    voice.line[pos] = mod_line_store(int32_t(clamp_i64(in + ((int64_t(fb) * y) >> 24), INT32_MIN, INT32_MAX)), quiet);
    return y;
}

// Voices 1 and 3 (v = 0, 2) take and feed the left channel, 2 and 4 the right; each channel's
// two voices are low-passed together, then mixed with the dry input.
void run(ChorusState& s, int32_t* left, int32_t* right, int32_t frames) {
    int32_t* io[2] = {left, right};
    // The division drops a remainder, so the ramp can stop short of its target: a difference of
    // 100 over 32 frames gives steps of 3 and reaches 96. The assignments after the loop close
    // that gap. frames must not be zero.
    const int32_t fb_step = (s.feedback_target_q24 - s.feedback_q24) / frames;
    const int32_t depth_step = (s.depth_target_q16 - s.depth_q16) / frames;
    // Must be taken before the loop, which overwrites left and right in place.
    const bool quiet = fx_quiet_block(left, right, frames);
    for (int32_t i = 0; i < frames; ++i) {
        s.phase += s.increment;
        s.feedback_q24 += fb_step;
        s.depth_q16 += depth_step;
        const int32_t pos = s.pos;
        int64_t bus[2] = {0, 0};
        // All four voices read the dry input here before the mix below replaces it, and all use
        // the same pos, which moves on only afterwards.
        for (int32_t v = 0; v < CHORUS_VOICES; ++v)
            bus[v & 1] += voice_step(s, v, s.phase, s.depth_q16, s.feedback_q24, pos, io[v & 1][i], quiet);
        s.pos = (pos + 1) & kMask;
        for (int32_t c = 0; c < 2; ++c) {
            ModSvf& f = s.filter[c];
            mod_svf_run<30>(f, s.filter_f_q30, s.filter_q_q30, int32_t(clamp_i64(bus[c], INT32_MIN, INT32_MAX)));
            // Halving the filtered sum gives the mean of the channel's two voices.
            io[c][i] = fx_stereo_mix_sample(s.mix, c, io[c][i], f.lp >> 1);
        }
    }
    s.feedback_q24 = s.feedback_target_q24;
    s.depth_q16 = s.depth_target_q16;
}

}  // namespace

// Writes targets only; run glides feedback and depth to them over the next block. A fresh start
// instead takes the targets at once, and must do so last, because the voices' starting delays
// depend on the base delays and the depth.
void chorus_setup(ChorusState& s, const uint8_t* image, bool fresh) {
    if (fresh) clear(s);
    s.feedback_target_q24 = int32_t((int64_t(expand_24(patch_u16(image, CHORUS_FEEDBACK))) * kFeedbackQ24) >> 24);
    const int64_t depth = expand_24(patch_u16(image, CHORUS_DEPTH));
    // Squared like the delay knobs: half DEPTH gives a quarter of the full sweep.
    s.depth_target_q16 = int32_t((((depth * depth) >> 24) * 44117) >> 11);
    s.base_q16[0] = base_delay_q16(patch_u16(image, CHORUS_DELAY1));
    s.base_q16[1] = base_delay_q16(patch_u16(image, CHORUS_DELAY2));
    s.increment = mod_lfo_free_increment(patch_u16(image, CHORUS_RATE), kTopIncrement);
    set_filter(s, patch_u16(image, CHORUS_FILTER));
    fx_stereo_mix_gains(s.mix, patch_u16(image, CHORUS_MIX), 32768, ONE_Q30, fresh);
    if (fresh) {
        s.feedback_q24 = s.feedback_target_q24;
        s.depth_q16 = s.depth_target_q16;
        // Each voice starts where the LFO already points, so a fresh chorus does not open with a
        // pitch slide from a stale delay.
        for (int32_t v = 0; v < CHORUS_VOICES; ++v)
            s.voice[v].fast_q16 = s.voice[v].slow_q16 = delay_target_q16(s, v, s.phase, s.depth_q16);
    }
}

// Splits the buffer into runs of at most MAX_BLOCK frames. A changed setting therefore glides
// within the first run and is steady in later ones. With no frames, run is not called, which keeps
// its divisions off zero.
void chorus_process(ChorusState& s, int32_t* left, int32_t* right, int32_t frames) {
    for (int32_t at = 0; at < frames; at += MAX_BLOCK) {
        const int32_t n = frames - at < MAX_BLOCK ? frames - at : MAX_BLOCK;
        run(s, left + at, right + at, n);
    }
}
