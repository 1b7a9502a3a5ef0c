// Additive tables: 24 harmonics normalised to their peak, then swept, warped or kept per frame.
#include "additive_tables.h"

#include "bytes.h"
#include "fixed.h"

namespace {

constexpr int32_t kPeakPoints = 1024;
constexpr int32_t kCycle = 256;

WarpCycleRender g_warp_render = nullptr;

int32_t u16_at(const uint8_t* b, int32_t at) { return int32_t(get_u16(b + at)); }

// max |sum a_h sin(2 pi (h t / 1024 + p_h))| >> 15 over t = 0..1023.
int32_t peak_of(const int32_t* a, const uint32_t* p) {
    int64_t peak = 0;
    for (uint32_t t = 0; t < uint32_t(kPeakPoints); ++t) {
        int64_t s = 0;
        for (int32_t h = 0; h < HARM_COUNT; ++h)
            if (a[h]) s += int64_t(a[h]) * sine_lookup(uint32_t(h + 1) * t * (1u << 22) + p[h]);
        if (s < 0) s = -s;
        if (s > peak) peak = s;
    }
    return int32_t(peak >> 15);
}

// t^e for t and the result in Q16 (0..1), e in Q16.
int32_t power_q16(int32_t t_q16, int32_t e_q16) {
    if (t_q16 <= 0) return 0;
    if (t_q16 >= ONE_Q16) return ONE_Q16;
    int64_t l = int64_t(log2_q24(uint32_t(t_q16))) - (int64_t(16) << 24);
    int64_t y = (l * e_q16) >> 16;
    if (y < -(int64_t(40) << 24)) return 0;
    return int32_t(exp2_q24(int32_t(y), 16));
}

// Harmonic h's parts at amplitude a (a sin(2 pi (h t + p)) = a sin p cos + a cos p sin).
void set_harmonic(int32_t h, int64_t a, uint32_t p, Spectrum* out) {
    out->c[h] = int32_t((a * sine_lookup(p)) >> 15);
    out->s[h] = int32_t((a * sine_lookup(p + (1u << 30))) >> 15);
}

// The frame's spectrum through the warp: the unwarped frame built into a one-frame table, played
// for one cycle through the warp by the oscillator's renderer, and analysed.
void warp_spectrum(const AdditivePlan& plan, int32_t position, Spectrum* s) {
    static int8_t frame[FRAME_BYTES];
    static int16_t warped[kCycle];
    build_frame(*s, ADDITIVE_GAIN_Q22, frame, 1, 0);
    static const uint8_t kNoEdgeCount[1] = {0};
    static const uint32_t kNoEdge[1] = {0};
    const TableSlotView one = {frame, 1, -1, SCALE_UNITY_Q12, kNoEdge, kNoEdgeCount, 0};  // read once, kept nowhere
    g_warp_render(one, 0, plan.warp, position, warped);
    analyse_cycle_q15(warped, s);
}

}  // namespace

void additive_set_warp_render(WarpCycleRender render) { g_warp_render = render; }

void additive_plan(const uint8_t* block, AdditivePlan* plan) {
    plan->mode = block[HARM_AT_MODE] <= HARM_MODE_SWEEP ? block[HARM_AT_MODE] : HARM_MODE_SINGLE;
    plan->warp = block[HARM_AT_WARP];
    plan->frames = plan->mode == HARM_MODE_SINGLE ? 1 : 8 << (block[HARM_AT_FRAMES] & 3);
    plan->start = u16_at(block, HARM_AT_START);
    plan->end = u16_at(block, HARM_AT_END);
    // e = 2^(((0x8000 - curve) x 3 >> 3) / 4096): 1/8..8, 1 at the centre.
    const int32_t curve_octaves_q12 = ((0x8000 - u16_at(block, HARM_AT_CURVE)) * 3) >> 3;
    plan->curve_q16 = int32_t(exp2_q24(curve_octaves_q12 * 4096, 16));

    int32_t a[HARM_COUNT];
    for (int32_t h = 0; h < HARM_COUNT; ++h) {
        a[h] = block[h] * 128;
        plan->phase[h] = uint32_t(block[HARM_AT_PHASES + h]) << 24;
    }
    const int32_t peak = peak_of(a, plan->phase);
    // g = 2^(((gain - 0x8000) x 0x3fc8 >> 15) / 4096) in Q12; each level becomes a x 0.8 g / peak.
    const int32_t gain_octaves_q12 = ((u16_at(block, HARM_AT_GAIN) - 0x8000) * 0x3fc8) >> 15;
    const int64_t g_q12 = exp2_q24(gain_octaves_q12 * 4096, 12);
    const int64_t m_q15 = (g_q12 * 0x6666) >> 12;
    for (int32_t h = 0; h < HARM_COUNT; ++h) plan->amplitude[h] = peak > 0 ? int32_t(a[h] * m_q15 / peak) : 0;
}

int32_t additive_position(const AdditivePlan& plan, int32_t f) {
    const int32_t t_q16 = plan.frames > 1 ? int32_t(int64_t(f) * ONE_Q16 / (plan.frames - 1)) : 0;
    const int64_t shaped = power_q16(t_q16, plan.curve_q16);
    const int64_t position = plan.start + ((int64_t(plan.end - plan.start) * shaped) >> 16);
    return int32_t(position < 0 ? 0 : position > 65535 ? 65535 : position);
}

void additive_spectrum(const AdditivePlan& plan, int32_t f, Spectrum* out) {
    spectrum_clear(out);
    const int32_t position = additive_position(plan, f);
    for (int32_t h = 0; h < HARM_COUNT; ++h) {
        int64_t a = plan.amplitude[h];
        if (plan.mode == HARM_MODE_SWEEP) {
            // clamp(position x 23 / 65536 + 1 - (h - 1), 0, 1) with h counted from 1.
            int64_t k = int64_t(position) * 23 + ONE_Q16 - int64_t(h) * ONE_Q16;
            k = k < 0 ? 0 : k > ONE_Q16 ? ONE_Q16 : k;
            a = (a * k) >> 16;
        }
        set_harmonic(h + 1, a, plan.phase[h], out);
    }
    if (plan.mode == HARM_MODE_AUTO_WARP && g_warp_render != nullptr) warp_spectrum(plan, position, out);
}
