// The four LFOs: rate, point/drawn/random shapes, envelope mode, output smoothing and depth.
#include "lfo/lfo.h"

#include "bytes.h"
#include "fixed.h"
#include "lfo/lfo_curve.h"
#include "lfo/stock_shapes.h"

namespace {

constexpr uint32_t kSeeds[LFO_COUNT] = {0x9e3779b9u, 0x3c6ef373u, 0xdaa66d2bu, 0x78dde6e5u};

constexpr int32_t kHalfQ24 = 1 << 23;
constexpr int32_t kSlewQ24 = 0x200000;          // largest change of the output per sub-block: 1/8
constexpr uint32_t kTopIncrement = 0x948c5b;    // 100 Hz
constexpr int64_t kMilliQ32 = 4294967;          // 0.001 in Q32

uint16_t u16_at(const uint8_t* b) { return static_cast<uint16_t>(get_u16(b)); }

int32_t clamp_knob(int32_t v) { return v < 0 ? 0 : v > 65535 ? 65535 : v; }

// A knob as a Q24 level with 65535 reaching 1.0 exactly.
int32_t level_q24(uint32_t k) { return static_cast<int32_t>((k + (k >> 15)) << 8); }

// floor(num * 2^24 / den) for 0 <= num <= den, den > 0.
int32_t ratio_q24(uint32_t num, uint32_t den) { return static_cast<int32_t>(div_q30(num, den) >> 6); }

// The straight line from (xa, ya) to (xb, yb) at x (xa <= x <= xb; positions Q24).
int32_t line_q24(int32_t xa, int32_t ya, int32_t xb, int32_t yb, int32_t x) {
    if (xb <= xa) return ya;
    const int32_t t = ratio_q24(static_cast<uint32_t>(x - xa), static_cast<uint32_t>(xb - xa));
    return ya + static_cast<int32_t>((static_cast<int64_t>(yb - ya) * t) >> 24);
}

// START, PEAK at the skew, the extra point when PTX is not 0, END.
int32_t point_shape_q24(const LfoParams& p, int32_t x, int32_t skew) {
    const int32_t s = static_cast<int32_t>(expand_24(static_cast<uint32_t>(skew)));
    const int32_t peak = level_q24(p.peak);
    if (x < s) return line_q24(0, level_q24(p.start), s, peak, x);
    const int32_t end = level_q24(p.end);
    if (p.ptx == 0) return line_q24(s, peak, ONE_Q24, end, x);
    const uint32_t ptx = p.ptx + (p.ptx >> 15);  // 0..65536
    const int32_t px = s + static_cast<int32_t>((static_cast<int64_t>(ONE_Q24 - s) * ptx) >> 16);
    const int32_t py = level_q24(p.pty);
    if (x < px) return line_q24(s, peak, px, py, x);
    return line_q24(px, py, ONE_Q24, end, x);
}

// Points of a drawn field: x (the last one counts as 1.0) and y as Q24, and the curve byte.
struct DrawnPoint {
    int32_t x, y;
    uint8_t curve;
};

DrawnPoint drawn_point(const uint8_t* field, int32_t i, int32_t n) {
    const uint8_t* b = field + 1 + i * DRAWN_POINT_BYTES;
    return {i == n - 1 ? ONE_Q24 : static_cast<int32_t>(u16_at(b)) << 8, level_q24(u16_at(b + 2)),
            b[4]};
}

int32_t drawn_shape_q24(const uint8_t* field, int32_t n, int32_t x) {
    // The segment is the first whose end lies beyond x; the last point ends every search.
    int32_t i = 0;
    DrawnPoint a = drawn_point(field, 0, n);
    DrawnPoint b = drawn_point(field, 1, n);
    while (x >= b.x && i + 2 < n) {
        ++i;
        a = b;
        b = drawn_point(field, i + 1, n);
    }
    if (x <= a.x) return a.y;
    if (x >= b.x) return b.y;
    const int32_t t = ratio_q24(static_cast<uint32_t>(x - a.x), static_cast<uint32_t>(b.x - a.x));
    const int32_t w = lfo_curve_q24(a.curve, t);
    return a.y + static_cast<int32_t>((static_cast<int64_t>(b.y - a.y) * w) >> 24);
}

// The one-pole coefficient of SMOOTH (Q30), 1 - e^-y by its series, with
// y = ((1 - S)^2 + 0.001) x 6553600 / 44117000 and S = SMOOTH / 65536.
int32_t smooth_coefficient_q30(uint16_t smooth) {
    if (smooth == 0) return 0;
    const int64_t rest = 65536 - smooth;                                 // 1 - S, Q16
    const int64_t y = (rest * rest + kMilliQ32) * 16384 / 441170;       // Q30
    const int64_t y2 = (y * y) >> 30;
    const int64_t y3 = (y2 * y) >> 30;
    return static_cast<int32_t>(y - y2 / 2 + y3 / 6);
}

// Adds frames x increment to the phase, wrapping; a wrap starts a new random cycle.
void advance_wrapping(LfoState& s, uint32_t increment, int32_t frames) {
    if (frames <= 0) return;
    const uint64_t next = s.phase + static_cast<uint64_t>(frames) * increment;
    if (next >> 32) s.random_drawn = false;
    s.phase = static_cast<uint32_t>(next);
}

}  // namespace

LfoParams lfo_params_from_patch(const uint8_t* patch, int32_t index) {
    const uint8_t* f = patch + LFO_PATCH_BASE + LFO_PATCH_STRIDE * index;
    LfoParams p;
    p.rate = u16_at(f + LFO_AT_RATE);
    p.sync = f[LFO_AT_SYNC] != 0;
    p.mode = f[LFO_AT_MODE];
    p.skew = u16_at(f + LFO_AT_SKEW);
    p.phase = u16_at(f + LFO_AT_PHASE);
    p.start = u16_at(f + LFO_AT_START);
    p.peak = u16_at(f + LFO_AT_PEAK);
    p.end = u16_at(f + LFO_AT_END);
    p.ptx = u16_at(f + LFO_AT_PTX);
    p.pty = u16_at(f + LFO_AT_PTY);
    p.rand = f[LFO_AT_RAND];
    p.drawn = f + LFO_AT_DRAWN;
    p.smooth = u16_at(f + LFO_AT_SMOOTH);
    p.depth = u16_at(f + LFO_AT_DEPTH);
    return p;
}

void lfo_init(LfoState& s, int32_t index) {
    lfo_curve_build();
    s.phase = 0;
    s.ended = false;
    s.random_drawn = false;
    s.random = kSeeds[index & (LFO_COUNT - 1)];
    s.previous_q24 = kHalfQ24;
    s.current_q24 = kHalfQ24;
    s.output_q24 = 0;
    s.smooth_knob = -1;
    s.smooth_q30 = 0;
}

void lfo_reset(LfoState& s) {
    s.phase = 0;
    s.ended = false;
    s.random_drawn = false;
}

TempoDivision tempo_division(uint16_t rate) {
    const int32_t d = static_cast<int32_t>((uint32_t{rate} * 42 + 0x7fff) / 0xffff);
    return {d / 3, d % 3};
}

uint32_t lfo_increment(uint16_t rate, bool sync, uint64_t tempo_rate_q33) {
    if (!sync) {
        const uint64_t u = expand_q30(rate);
        const uint64_t u2 = (u * u) >> 30;
        const uint64_t u4 = (u2 * u2) >> 30;
        return static_cast<uint32_t>((u4 * kTopIncrement + (1u << 29)) >> 30);
    }
    const TempoDivision div = tempo_division(rate);
    uint64_t t = tempo_rate_q33;
    if (div.kind == 1) t = (((t * 4) * 0xaaaaaaabu) >> 32) >> 1;  // x 4/3
    if (div.kind == 2) t = (t * 3) >> 1;                        // x 3/2
    const uint64_t inc = ((t << div.octave) + 0x80) >> 8;
    return inc > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(inc);
}

int32_t lfo_shape_q24(const LfoParams& p, uint32_t phase, int32_t skew) {
    const int32_t x = static_cast<int32_t>(phase >> 8);
    const int32_t n = p.drawn ? p.drawn[0] : 0;
    if (n >= 2 && n <= DRAWN_SHAPE_MAX_POINTS) return drawn_shape_q24(p.drawn, n, x);
    return point_shape_q24(p, x, clamp_knob(skew));
}

LfoOutput lfo_evaluate(LfoState& s, const LfoParams& p, uint32_t increment, int32_t frames,
                       int32_t skew_mod, int32_t depth_mod) {
    // Raw value at the phase before this sub-block's advance.
    int32_t v;
    if (p.rand == LFO_RAND_HOLD || p.rand == LFO_RAND_GLIDE) {
        if (!s.random_drawn) {
            s.previous_q24 = s.current_q24;
            s.current_q24 = static_cast<int32_t>(xorshift32(&s.random) >> 8);
            s.random_drawn = true;
        }
        v = s.current_q24;
        if (p.rand == LFO_RAND_GLIDE)
            v = s.previous_q24 +
                static_cast<int32_t>((static_cast<int64_t>(s.current_q24 - s.previous_q24) * (s.phase >> 8)) >> 24);
    } else {
        v = lfo_shape_q24(p, s.phase + (uint32_t{p.phase} << 16), int32_t{p.skew} + skew_mod);
    }

    // Advance; ENVELOPE mode stops at the end of its cycle and holds there until reset.
    if (p.mode == LFO_ENVELOPE) {
        const uint64_t next = s.phase + static_cast<uint64_t>(frames > 0 ? frames : 0) * increment;
        if (next > 0xffffffffu) {
            s.phase = 0xffffffffu;
            s.ended = true;
        } else {
            s.phase = static_cast<uint32_t>(next);
        }
    } else {
        advance_wrapping(s, increment, frames);
    }

    // Smooth, then limit the change per sub-block.
    if (p.smooth != s.smooth_knob) {
        s.smooth_knob = p.smooth;
        s.smooth_q30 = smooth_coefficient_q30(p.smooth);
    }
    const int32_t prev = s.output_q24;
    if (s.smooth_q30 != 0) v = prev + static_cast<int32_t>((static_cast<int64_t>(v - prev) * s.smooth_q30) >> 30);
    int32_t step = v - prev;
    if (step > kSlewQ24) step = kSlewQ24;
    if (step < -kSlewQ24) step = -kSlewQ24;
    v = prev + step;
    s.output_q24 = v;

    // Depth as 0..65536.
    int32_t d = clamp_knob(int32_t{p.depth} + depth_mod);
    d += d >> 15;
    LfoOutput out;
    out.unipolar_q24 = static_cast<int32_t>((static_cast<int64_t>(v) * d) >> 16);
    out.centred_q24 = static_cast<int32_t>((static_cast<int64_t>(v - kHalfQ24) * d) >> 16) + kHalfQ24;
    return out;
}

void lfo_advance_free(LfoState& s, uint32_t increment, int32_t frames) {
    advance_wrapping(s, increment, frames);
}
