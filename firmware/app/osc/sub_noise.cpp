// Sub oscillator shapes (polyBLEP saw and pulses, sine-table shapes) and the noise colours.
#include "osc/sub_noise.h"

#include "fixed.h"
#include "osc/osc_fields.h"

namespace {

// Two-sample polyBLEP residual of a unit falling step at phase 0, Q15.
int32_t blep(uint32_t p, uint32_t inc) {
    uint32_t t = inc >> 15;
    if (t == 0) t = 1;
    if (p < inc) {
        const int32_t a = int32_t(p / t);
        return 2 * a - 0x8000 - ((a * a) >> 15);
    }
    if (p > ~inc) {
        const int32_t a = int32_t(~p / t);
        return ((a * a) >> 15) + 2 * (0x4000 - a);
    }
    return 0;
}

// Rising ramp 0..65535 over the cycle, its jump band-limited.
int32_t saw(uint32_t p, uint32_t inc) { return int32_t(p >> 16) - blep(p, inc); }

int32_t pulse(uint32_t p, uint32_t w, uint32_t inc) { return saw(p - w, inc) - saw(p, inc); }

// One sub sample at phase p with increment inc (for the polyBLEP), Q15, before the sub's output
// gain and its inversion; inline so that each shape's loop below is its own.
inline int32_t shape_sample(uint32_t p, uint32_t inc, int32_t shape) {
    switch (shape) {
    case SUB_SINE:
        return sine_lookup(p);
    case SUB_TRIANGLE: {
        const int32_t q = int32_t((p + 0x40000000u) >> 15);
        const int32_t s = q <= 0xffff ? q - 0x8000 : 0x17fff - q;
        return (s * 0x9c14) >> 15;
    }
    case SUB_SQUARE:
        return (pulse(p, 0x80000000u, inc) * 0x5715) >> 15;
    case SUB_SAW:
        return ((saw(p + 0x80000000u, inc) - 0x8000) * 0x9232) >> 15;
    case SUB_ROUND_RECT: {
        const int32_t h = 0x2b2 * sine_lookup(2 * p + 0x26f0fc53u) + 0x62 * sine_lookup(3 * p + 0x75c41c2cu) +
                          0xbd * sine_lookup(4 * p + 0xc2411b45u) + 0x2a9 * sine_lookup(5 * p + 0x807ba6feu);
        return sine_lookup(p) + (h >> 15);
    }
    case SUB_PULSE:
        return (pulse(p, 0x451eb852u, inc) * 0x5f7e) >> 15;
    default:
        return 0;
    }
}

template <int32_t Shape>
void shape_loop(uint32_t* phase, uint32_t inc, int32_t* out, int32_t frames) {
    uint32_t p = *phase;
    for (int32_t n = 0; n < frames; ++n) {
        out[n] = (shape_sample(p, inc, Shape) * -0x5429) >> 15;
        p += inc;
    }
    *phase = p;
}

}  // namespace

void sub_render(uint32_t* phase, uint32_t inc, int32_t shape, int32_t* out, int32_t frames) {
    switch (shape) {
    case SUB_SINE: shape_loop<SUB_SINE>(phase, inc, out, frames); break;
    case SUB_TRIANGLE: shape_loop<SUB_TRIANGLE>(phase, inc, out, frames); break;
    case SUB_SQUARE: shape_loop<SUB_SQUARE>(phase, inc, out, frames); break;
    case SUB_SAW: shape_loop<SUB_SAW>(phase, inc, out, frames); break;
    case SUB_ROUND_RECT: shape_loop<SUB_ROUND_RECT>(phase, inc, out, frames); break;
    case SUB_PULSE: shape_loop<SUB_PULSE>(phase, inc, out, frames); break;
    default: shape_loop<SUB_SHAPE_COUNT>(phase, inc, out, frames); break;  // silent
    }
}

uint32_t noise_rate_q16(int32_t pitch) {
    pitch = pitch < 0 ? 0 : pitch > 65535 ? 65535 : pitch;
    int32_t x = 0;
    if (pitch < 32768) {
        x = (pitch - 32768) * 0x2000;  // down to -16 octaves
    } else {
        x = (pitch - 32768) * 0x800;   // up to one octave, reached at 40960
        if (x > ONE_Q24) x = ONE_Q24;
    }
    const uint32_t r = exp2_q24(x, 16);
    return r ? r : 1;
}

namespace {

// The next noise value; count is the number of values taken so far in this sub-block.
int32_t noise_value(SubNoiseState& s, uint32_t seed, int32_t color, int32_t* count) {
    if (color == NOISE_CRUSH) {
        if (*count % 6 == 0) {
            if (s.noise_state == 0) s.noise_state = seed;
            s.noise_y = int32_t(xorshift32(&s.noise_state)) >> 16;
        }
        ++*count;
        return s.noise_y;
    }
    ++*count;
    if (s.noise_state == 0) s.noise_state = seed;
    const int32_t r = int32_t(xorshift32(&s.noise_state));
    const int32_t w = r >> 16;
    switch (color) {
    case NOISE_PINK:
        s.noise_y += (w - s.noise_y) >> 3;
        return (r >> 18) + s.noise_y;
    case NOISE_BROWN: {
        s.noise_y += (w - s.noise_y) >> 6;
        const int32_t v = 5 * s.noise_y;
        return v > 0x7fff ? 0x7fff : v < -0x7fff ? -0x7fff : v;
    }
    case NOISE_BLUE:
        s.noise_y += (w - s.noise_y) >> 2;
        return w - s.noise_y;
    default:
        return w;
    }
}

}  // namespace

void noise_render(SubNoiseState& s, uint32_t seed, int32_t color, uint32_t rate, int32_t* out, int32_t frames) {
    if (seed == 0) seed = NOISE_SEED;
    int32_t count = 0;
    if (rate == 0x10000) {
        for (int32_t n = 0; n < frames; ++n) out[n] = noise_value(s, seed, color, &count);
        return;
    }
    for (int32_t n = 0; n < frames; ++n) {
        s.noise_acc += rate;
        while (s.noise_acc > 0xffff) {
            s.noise_acc -= 0x10000;
            s.noise_prev = s.noise_cur;
            s.noise_cur = noise_value(s, seed, color, &count);
        }
        out[n] = s.noise_prev + int32_t((int64_t(s.noise_cur - s.noise_prev) * (s.noise_acc >> 1)) >> 15);
    }
}
