// The DISTORTION effect: pre-gain, 2x oversampled waveshaping, filter, mix.
#include "distortion.h"

#include "fixed.h"
#include "synth/patch_read.h"

namespace {

constexpr int32_t WET_SCALE_FOLD = 189408058;  // 0.1764 in Q30
constexpr int32_t WET_SCALE_SHAPER = ONE_Q30 / 4;

int32_t wet_scale(uint32_t mode) {
    if (mode == DIST_DOWNSAMPLE) return ONE_Q30;
    if (mode == DIST_LINEAR_FOLD || mode == DIST_SINE_FOLD) return WET_SCALE_FOLD;
    return WET_SCALE_SHAPER;
}

int32_t doubled(int32_t x) {
    const int64_t v = 2 * int64_t(x);
    return int32_t(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}

// What changes from frame to frame and is the same for both channels: the curve's glide and the
// mix gains. Each channel of a part of a block starts from the same copy.
struct Glide {
    int32_t c[3];
    FxMix mix;
};

Glide glide_of(const DistState& s) { return {{s.shape.c[0], s.shape.c[1], s.shape.c[2]}, s.mix}; }

void restore(DistState& s, const Glide& g) {
    for (int32_t k = 0; k < 3; ++k) s.shape.c[k] = g.c[k];
    s.mix = g.mix;
}

void stop_glide(DistState& s) {
    for (int32_t& step : s.shape_step) step = 0;
}

int32_t oversampled(DistState& s, DistChannel& ch, int32_t x) {
    for (int32_t k = 0; k < 3; ++k) s.shape.c[k] += s.shape_step[k];
    int32_t up[2];
    halfband_up(ch.up, doubled(x), up);
    return halfband_down(ch.down, dist_shape(s.shape, up[0]), dist_shape(s.shape, up[1]));
}

int32_t downsampled(const DistState& s, DistChannel& ch, int32_t x) {
    if (++ch.hold_count > s.shape.hold) {
        ch.hold_count = 0;
        ch.held = x;
    }
    return ch.held;
}

void process_channel(DistState& s, DistChannel& ch, int32_t* x, int32_t frames) {
    const bool down = s.shape.mode == DIST_DOWNSAMPLE;
    for (int32_t i = 0; i < frames; ++i) {
        const int32_t in = x[i];
        int32_t wet = s.filter_position == DIST_FILTER_PRE ? dist_filter_step(ch.filter, in) : in;
        wet = down ? downsampled(s, ch, wet) : oversampled(s, ch, wet);
        if (s.filter_position == DIST_FILTER_POST) wet = dist_filter_step(ch.filter, wet);
        if (s.shape.mode == DIST_SINE_SHAPER) wet = dc_track(ch.dc, wet);
        const int32_t dry = down ? in : ch.dry[(ch.dry_pos - 2) & (DIST_DRY_RING - 1)];
        ch.dry[ch.dry_pos] = in;
        ch.dry_pos = (ch.dry_pos + 1) & (DIST_DRY_RING - 1);
        x[i] = fx_mix_apply(s.mix, dry, wet);
        fx_mix_glide(s.mix);
    }
}

// Sets the curve toward `drive` for the next `frames`: its coefficients glide there, or jump
// when the mode holds samples instead of shaping or the tape flag flips.
void aim_drive(DistState& s, uint32_t drive, int32_t frames) {
    stop_glide(s);
    if (drive == s.drive) return;
    DistShape next = s.shape;
    dist_mode_coeffs(next, s.shape.mode, drive);
    if (s.shape.mode != DIST_DOWNSAMPLE && next.tape == s.shape.tape) {
        for (int32_t k = 0; k < 3; ++k) s.shape_step[k] = (next.c[k] - s.shape.c[k]) / frames;
        s.shape.hold = next.hold;
    } else {
        s.shape = next;
    }
    s.drive = drive;
}

// One part of a block in which the curve glides toward `drive`; it ends exactly there.
void process_part(DistState& s, int32_t* left, int32_t* right, int32_t frames, uint32_t drive) {
    if (frames <= 0) return;
    aim_drive(s, drive, frames);
    const Glide start = glide_of(s);
    process_channel(s, s.ch[0], left, frames);
    if (right) {
        restore(s, start);
        process_channel(s, s.ch[1], right, frames);
    }
    dist_mode_coeffs(s.shape, s.shape.mode, s.drive);
    stop_glide(s);
}

// DIODE 1 changes law at the knee: a block whose drive crosses it glides to the knee first, up
// to the frame where a straight ramp would reach it, and from there to the target.
int32_t knee_frame(const DistState& s, int32_t frames) {
    if (s.shape.mode != DIST_DIODE_1) return 0;
    const int32_t from = int32_t(s.drive), to = int32_t(s.drive_asked), knee = int32_t(DIODE_1_KNEE_DRIVE);
    if ((from < knee) == (to < knee) || from == knee || to == knee) return 0;
    return int32_t(frames * (knee - from) / (to - from));
}

}  // namespace

void dist_setup(DistState& s, const uint8_t* image, uint64_t, bool fresh) {
    const uint32_t mode = patch_u8(image, DIST_MODE);
    s.drive_asked = patch_u16(image, DIST_DRIVE);
    if (fresh)
        for (DistChannel& ch : s.ch) ch = DistChannel{};
    if (fresh || mode != s.shape.mode) {
        s.drive = s.drive_asked;
        dist_mode_coeffs(s.shape, mode, s.drive);
    }
    const uint32_t position = patch_u8(image, DIST_FILTER);
    s.filter_position = uint8_t(position <= DIST_FILTER_POST ? position : uint32_t(DIST_FILTER_OFF));
    s.filter_target = dist_filter_coeffs(patch_u16(image, DIST_FREQ), patch_u16(image, DIST_BW),
                                         patch_u16(image, DIST_LPHP));
    fx_mix_gains(s.mix, patch_u16(image, DIST_MIX), patch_u16(image, DIST_LEVEL), wet_scale(mode));
    if (fresh) {
        fx_mix_jump(s.mix);
        for (DistChannel& ch : s.ch) ch.filter.now = s.filter_target;
    }
}

void dist_process(DistState& s, int32_t* left, int32_t* right, int32_t frames) {
    if (frames <= 0) return;
    for (int32_t c = 0; c < (right ? 2 : 1); ++c) dist_filter_begin(s.ch[c].filter, s.filter_target, frames);
    const int32_t split = knee_frame(s, frames);
    if (split > 0) {
        process_part(s, left, right, split, DIODE_1_KNEE_DRIVE);
        left += split;
        if (right) right += split;
    }
    process_part(s, left, right, frames - split, s.drive_asked);
    for (int32_t c = 0; c < (right ? 2 : 1); ++c) dist_filter_end(s.ch[c].filter, s.filter_target);
}

void dist_copy_left_to_right(DistState& s) { s.ch[1] = s.ch[0]; }
