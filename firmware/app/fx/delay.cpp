// The delay: two 16-bit lines with a band-pass in the feedback path, routed as two echoes,
// a ping-pong or a pre-delay feeding one feedback line; free or tempo-synced times.
#include "delay.h"

#include "bytes.h"
#include "fixed.h"
#include "fx_line.h"
#include "fx_svf.h"
#include "fx_trig.h"
#include "synth/patch_read.h"

namespace {

// The whole line length still fits in 32 bits as Q16 (24576 x 65536 = 1,610,612,736), so read
// positions can be kept and wrapped as plain int32_t.
constexpr int32_t kLineQ16 = DELAY_LINE_SAMPLES * 65536;
// log2(pi 40 Hz / 44,100 Hz x 2^24) in Q24: the band-pass angle at FREQ 0, in Q24 radians.
constexpr int32_t kAngleAt40HzLog2Q24 = 260800702;
// From 40 Hz this reaches about 18 kHz, an angle near 1.285 radians, which stays below pi/2 where
// the tangent in set_filter_targets would blow up.
constexpr int32_t kFreqOctavesQ24 = 147920519;  // 8.81675 octaves over the FREQ knob
constexpr int32_t kTenthQ24 = 1677722;           // 0.1
constexpr int64_t kBandwidthScale = 13;          // octaves over BW + 0.1, half of it each way
// Delay times glide by 66/65,536 of the way per sample.
constexpr int32_t kTimeGlide = 66;

// 2^32 / the rate of synced step i (0..17): the division n = 35 - i, one cycle per
// 2^(7 - n / 3) beats times 1, 3/4 or 2/3.
int32_t synced_samples(uint32_t knob, uint64_t tempo_rate_q33) {
    // The knob is rounded to the nearest of 18 steps: 0 gives n = 35, the shortest time, and 65535
    // gives n = 18, which is two beats.
    const int32_t n = 35 - int32_t((knob * 17 + 32767) / 65535);
    const uint64_t kinds[3] = {tempo_rate_q33, udiv64(tempo_rate_q33 * 4, 3), (tempo_rate_q33 * 3) >> 1};
    const uint64_t rate = (kinds[n % 3] << (n / 3)) >> 8;
    // A zero rate would divide by zero below; the oversized result is cut to DELAY_MAX_SAMPLES by
    // delay_samples.
    if (rate == 0) return DELAY_LINE_SAMPLES;
    const uint64_t cycles = udiv64(uint64_t(1) << 32, rate > 0xffffffffu ? 0xffffffffu : uint32_t(rate));
    // Very fast rates leave 1 - 2 = -1 here, so the result is usable only after the clamp in
    // delay_samples.
    return int32_t(cycles > uint64_t(DELAY_LINE_SAMPLES) ? DELAY_LINE_SAMPLES : cycles) - 2;
}

// Half the knob to the fourth power of a second, less 2.
int32_t free_samples(uint32_t knob) {
    // At half the knob k^4 is 1/16, which gives about 1378 - 2 = 1376 samples; at 0 the result is
    // -2 and delay_samples raises it to 1.
    const uint64_t k = expand_24(knob);
    const uint64_t k2 = (k * k) >> 24;
    return int32_t(((k2 * k2 >> 24) * 44117) >> 25) - 2;
}

// fb^(t_long / t_short) in Q24 as 2^(t_long log2 fb / t_short); an exponent below -25 octaves
// gives 0 (and stays within 32 bits).
int32_t feedback_power(int32_t fb_q24, int32_t t_long, int32_t t_short) {
    // Raising the longer line's feedback to the ratio of the times makes both sides fade equally
    // fast: with 0.5 on the short line, a line twice as long gets 0.25. The feedback must not be
    // 0, which has no logarithm; delay_setup skips that case.
    const uint64_t minus_log_fb = uint64_t((int64_t(24) << 24) - log2_q24(uint32_t(fb_q24)));  // fb < 1
    const int64_t e = -int64_t(udiv64(minus_log_fb * uint32_t(t_long), uint32_t(t_short)));
    return e < -(int64_t(25) << 24) ? 0 : int32_t(exp2_q24(int32_t(e), 24));
}

void set_filter_targets(DelayFilter& f, uint32_t freq, uint32_t bw) {
    const int32_t angle = int32_t(exp2_q24(kAngleAt40HzLog2Q24 + int32_t((int64_t(freq) * kFreqOctavesQ24) >> 16), 0));
    f.g_target_q24 = fx_tan_q24(angle);
    // Half the bandwidth in octaves, so k = 2^x - 2^-x. BW at 0 gives x = 0.65 and k near 0.93; at
    // full it gives x = 7.15 and k near 142.
    const int32_t x = int32_t(((int64_t(expand_24(bw)) + kTenthQ24) * kBandwidthScale) >> 1);
    f.k_target_q16 = int32_t(exp2_q24(x, 16) - exp2_q24(-x, 16));
    // The normaliser is worked out from the new g and k, so it has to come after both.
    f.norm_target_q30 = fx_svf_norm_q30(f.g_target_q24, f.k_target_q16);
}

// Only the audio memories are cleared; delay_setup sets the time and feedback afterwards when it
// starts fresh.
void clear_channel(DelayChannel& c) {
    fill_bytes(reinterpret_cast<uint8_t*>(c.line), 0, int32_t(sizeof c.line));
    c.pos = 0;
    c.m1 = c.m2 = c.wet = 0;
}

// The line's sample `time_q16` back from the write position, linearly interpolated (Q24).
int32_t line_read(const DelayChannel& c) {
    // A delay is at most DELAY_MAX_SAMPLES, shorter than the line, so one wrap is enough. It is
    // also at least one sample, so the slot about to be overwritten never gets any weight as the
    // newer neighbour.
    int32_t at = c.pos * 65536 - c.time_q16;
    if (at < 0) at += kLineQ16;
    const int32_t i = at >> 16, frac = at & 0xffff;
    const int32_t a = c.line[i], b = c.line[i + 1 == DELAY_LINE_SAMPLES ? 0 : i + 1];
    // The shift by 5 turns a full step between neighbours into 2048 Q24 units per 16-bit unit; it
    // must match the scale of fx_line_load or the interpolation would jump at each whole sample.
    return fx_line_load(int16_t(a)) + int32_t((int64_t(b - a) * frac) >> 5);
}

// Writing also advances the position, so a channel is written once per frame and read before that;
// a read after the write would come out one sample off.
void line_write(DelayChannel& c, int32_t x, bool quiet) {
    c.line[c.pos] = fx_line_store(x, quiet);
    c.pos = c.pos + 1 == DELAY_LINE_SAMPLES ? 0 : c.pos + 1;
}

int32_t band_pass(DelayChannel& c, const DelayFilter& f, int32_t x) {
    // Both memories still hold the previous sample's state here, and v is solved from them
    // directly. The order matters: m1 and m2 are updated from v afterwards, and the clamps make an
    // overload saturate instead of wrapping.
    const int64_t s = ((int64_t(f.g_q24) * (int64_t(x) - c.m2)) >> 24) + c.m1;
    const int32_t v = int32_t(clamp_i64((s * f.norm_q30) >> 30, INT32_MIN, INT32_MAX));
    c.m1 = int32_t(clamp_i64(2 * int64_t(v) - c.m1, INT32_MIN, INT32_MAX));
    c.m2 = int32_t(clamp_i64(c.m2 + ((2 * int64_t(f.g_q24) * v) >> 24), INT32_MIN, INT32_MAX));
    return int32_t(clamp_i64((int64_t(f.k_q16) * v) >> 16, INT32_MIN, INT32_MAX));
}

int32_t scaled(int32_t x, int32_t gain_q24) { return int32_t(clamp_i64((int64_t(x) * gain_q24) >> 24, INT32_MIN, INT32_MAX)); }

// The arguments are 64-bit so that two full-scale values are added before the clamp, not wrapped
// before it.
int32_t sum(int64_t a, int64_t b) { return int32_t(clamp_i64(a + b, INT32_MIN, INT32_MAX)); }

// The per-block linear steps of the feedbacks and the band-pass toward their targets.
struct Ramps {
    int32_t feedback[2], g, norm, k;
};

// Division truncates toward zero, so a ramp can stop a few units short of its target;
// land_on_targets removes the rest after the block. `frames` must not be 0.
Ramps block_ramps(const DelayState& d, int32_t frames) {
    const DelayFilter& f = d.filter;
    return Ramps{{(d.ch[0].feedback_target_q24 - d.ch[0].feedback_q24) / frames,
                  (d.ch[1].feedback_target_q24 - d.ch[1].feedback_q24) / frames},
                 (f.g_target_q24 - f.g_q24) / frames, (f.norm_target_q30 - f.norm_q30) / frames,
                 (f.k_target_q16 - f.k_q16) / frames};
}

// Call this once per frame, not once per channel: the filter is shared by both channels and would
// otherwise ramp twice as fast.
void step_values(DelayState& d, const Ramps& r) {
    for (int32_t c = 0; c < 2; ++c) {
        DelayChannel& ch = d.ch[c];
        ch.feedback_q24 += r.feedback[c];
        // The glide covers a fixed share of what is left, independent of block size. Rising times
        // stop once the gap is 992/65,536 of a sample or less, because the step then rounds to 0.
        ch.time_q16 += int32_t((int64_t(ch.time_target_q16 - ch.time_q16) * kTimeGlide) >> 16);
    }
    d.filter.g_q24 += r.g;
    d.filter.norm_q30 += r.norm;
    d.filter.k_q16 += r.k;
}

// Delay times are left out on purpose: they go on gliding across blocks, and a jump here would
// click.
void land_on_targets(DelayState& d) {
    for (DelayChannel& c : d.ch) c.feedback_q24 = c.feedback_target_q24;
    d.filter.g_q24 = d.filter.g_target_q24;
    d.filter.norm_q30 = d.filter.norm_target_q30;
    d.filter.k_q16 = d.filter.k_target_q16;
}

void run_normal(DelayState& d, int32_t* left, int32_t* right, int32_t frames, bool quiet) {
    const Ramps r = block_ramps(d, frames);
    int32_t* io[2] = {left, right};
    for (int32_t i = 0; i < frames; ++i) {
        step_values(d, r);
        for (int32_t c = 0; c < 2; ++c) {
            DelayChannel& ch = d.ch[c];
            const int32_t x = io[c][i];
            const int32_t read = line_read(ch);
            // ch.wet is still the previous frame's value, so a repeat comes round after the delay
            // time plus one frame.
            line_write(ch, sum(x, scaled(ch.wet, ch.feedback_q24)), quiet);
            ch.wet = band_pass(ch, d.filter, read);
            io[c][i] = fx_stereo_mix_sample(d.mix, c, x, ch.wet);
        }
    }
}

// The halved sum of both inputs enters the left line, its filtered output feeds the right line,
// and the right line's output returns to the left. The signal is filtered once per round trip, and
// only the left channel's feedback is used.
void run_ping_pong(DelayState& d, int32_t* left, int32_t* right, int32_t frames, bool quiet) {
    const Ramps r = block_ramps(d, frames);
    DelayChannel& l = d.ch[0];
    DelayChannel& rt = d.ch[1];
    for (int32_t i = 0; i < frames; ++i) {
        step_values(d, r);
        const int32_t bounce = scaled(rt.wet, l.feedback_q24);
        // Both lines are read before either is written, and the bounce above uses the right output
        // of the previous frame.
        const int32_t read = line_read(l);
        rt.wet = line_read(rt);
        line_write(l, sum((int64_t(left[i]) + right[i]) >> 1, bounce), quiet);
        l.wet = band_pass(l, d.filter, read);
        line_write(rt, l.wet, quiet);
        left[i] = fx_stereo_mix_sample(d.mix, 0, left[i], l.wet);
        right[i] = fx_stereo_mix_sample(d.mix, 1, right[i], rt.wet);
    }
}

// The first channel only delays the input and the second holds the feedback loop, whose gain is
// taken from the first. With times of 100 and 200 samples the first echo comes after 300 frames
// and the next ones every 201.
void run_tap(DelayState& d, int32_t* left, int32_t* right, int32_t frames, bool quiet) {
    const Ramps r = block_ramps(d, frames);
    DelayChannel& pre = d.ch[0];
    DelayChannel& loop = d.ch[1];
    for (int32_t i = 0; i < frames; ++i) {
        step_values(d, r);
        const int32_t tap = line_read(pre);
        const int32_t read = line_read(loop);
        line_write(loop, sum(tap, scaled(loop.wet, pre.feedback_q24)), quiet);
        line_write(pre, sum(left[i], right[i]), quiet);
        loop.wet = band_pass(loop, d.filter, read);
        left[i] = fx_stereo_mix_sample(d.mix, 0, left[i], loop.wet);
        right[i] = fx_stereo_mix_sample(d.mix, 1, right[i], loop.wet);
    }
}

}  // namespace

int32_t delay_samples(const uint8_t* image, uint64_t tempo_rate_q33, int32_t side) {
    // The right side has its own time knob only while the link is off.
    const int32_t knob_param = side == 1 && patch_u8(image, DELAY_LINK) == 0 ? DELAY_TIME_R : DELAY_TIME_L;
    const uint32_t knob = patch_u16(image, knob_param);
    const int32_t t = patch_u8(image, DELAY_SYNC) != 0 ? synced_samples(knob, tempo_rate_q33) : free_samples(knob);
    return clamp_i32(t, 1, DELAY_MAX_SAMPLES);
}

void delay_setup(DelayState& d, const uint8_t* image, uint64_t tempo_rate_q33, bool fresh) {
    if (fresh)
        for (DelayChannel& c : d.ch) clear_channel(c);
    d.mode = uint8_t(patch_u8(image, DELAY_MODE));
    const int32_t t[2] = {delay_samples(image, tempo_rate_q33, 0), delay_samples(image, tempo_rate_q33, 1)};
    const int32_t fb = int32_t(expand_24(patch_u16(image, DELAY_FEEDBACK)));
    int32_t feedback[2] = {fb, fb};
    // TAP has a single loop, so its feedback stays as set. Equal times need no correction, and 0
    // must not reach the logarithm.
    if (d.mode != DELAY_TAP && fb != 0 && t[0] != t[1]) {
        const int32_t longer = t[1] < t[0] ? 0 : 1;
        feedback[longer] = feedback_power(fb, t[longer], t[1 - longer]);
    }
    for (int32_t c = 0; c < 2; ++c) {
        d.ch[c].time_target_q16 = t[c] * 65536;
        d.ch[c].feedback_target_q24 = feedback[c];
        if (fresh) d.ch[c].time_q16 = d.ch[c].time_target_q16;
    }
    set_filter_targets(d.filter, patch_u16(image, DELAY_FREQ), patch_u16(image, DELAY_BW));
    fx_stereo_mix_gains(d.mix, patch_u16(image, DELAY_MIX), 32768, ONE_Q30, fresh);
    // A fresh start takes the new values at once; otherwise the next block ramps to them from the
    // old ones.
    if (fresh) land_on_targets(d);
}

void delay_process(DelayState& d, int32_t* left, int32_t* right, int32_t frames) {
    if (frames <= 0) return;
    // Quietness is judged before the run functions overwrite the input buffers in place.
    const bool quiet = fx_quiet_block(left, right, frames);
    // Any mode other than ping-pong and TAP, DELAY_OFF included, runs as two separate echoes.
    if (d.mode == DELAY_PING_PONG) run_ping_pong(d, left, right, frames, quiet);
    else if (d.mode == DELAY_TAP) run_tap(d, left, right, frames, quiet);
    else run_normal(d, left, right, frames, quiet);
    land_on_targets(d);
}
