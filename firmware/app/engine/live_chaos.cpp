// The chaos attractors as the page draws them: display coordinates of a state and the picture of
// an attractor's path.
#include "live_chaos.h"

#include "bytes.h"
#include "fixed.h"

namespace {

constexpr int32_t kHalfQ24 = ONE_Q24 / 2;

// Per kind: the centre of each coordinate (Q24) and the Q20 factor from the state (Q20).
struct DisplayFrame {
    int32_t centre_x, centre_y;
    int64_t scale_x, scale_y;
};
constexpr DisplayFrame kFrames[CHAOS_COUNT] = {
    {kHalfQ24, kHalfQ24, 0x56042, 0x41893},                     // Lorenz
    {kHalfQ24 - 0xa3d71, 0x8a3d71, 0x8b439, 0x8b439},           // Rössler: 0.46, 0.54
};

// One point of the trace is this many frames after the one before, at the speed of its kind.
constexpr int32_t kTraceFrames = 96;
constexpr uint32_t kTraceSpeed[CHAOS_COUNT] = {0x90000, 0x130000};

uint8_t g_trace[CHAOS_TRACE_POINTS * 2];

int32_t display_q24(int32_t centre, int32_t v, int64_t scale) {
    const int64_t d = centre + ((int64_t(v) * scale) >> 20);
    return int32_t(d < 0 ? 0 : d > ONE_Q24 ? ONE_Q24 : d);
}

const DisplayFrame& frame_of(const ChaosState& s) { return kFrames[s.kind == CHAOS_ROSSLER ? 1 : 0]; }

// The top byte of a display coordinate; 1.0 shows as 255.
uint8_t top_byte(int32_t q24) { return uint8_t((q24 > 0xffffff ? 0xffffff : q24) >> 16); }

void advance_one_point(ChaosState& s, uint32_t speed) {
    for (int32_t f = 0; f < kTraceFrames; f += SUB_BLOCK) chaos_advance(s, speed, SUB_BLOCK);
}

}  // namespace

int32_t chaos_display_x_q24(const ChaosState& s) {
    const DisplayFrame& d = frame_of(s);
    return display_q24(d.centre_x, s.x, d.scale_x);
}

int32_t chaos_display_y_q24(const ChaosState& s) {
    const DisplayFrame& d = frame_of(s);
    return display_q24(d.centre_y, s.y, d.scale_y);
}

const uint8_t* chaos_trace(int32_t c, int32_t n) {
    const int32_t points = clamp_i32(n, 0, CHAOS_TRACE_POINTS);
    if (uint32_t(c) >= uint32_t(CHAOS_COUNT)) {
        fill_bytes(g_trace, 0, points * 2);
        return g_trace;
    }
    ChaosState s;
    chaos_init(s, c);
    for (int32_t i = 0; i < points; ++i) {
        advance_one_point(s, kTraceSpeed[c]);
        g_trace[2 * i] = top_byte(chaos_display_x_q24(s));
        g_trace[2 * i + 1] = top_byte(chaos_display_y_q24(s));
    }
    return g_trace;
}
