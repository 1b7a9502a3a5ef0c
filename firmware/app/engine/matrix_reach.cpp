// How far the matrix can move a knob: the reach the page draws round a modulated knob.
#include "matrix_reach.h"

#include "bytes.h"
#include "lfo/lfo.h"
#include "matrix_outputs.h"
#include "matrix_setup.h"

namespace {

// LFO k (0..3) of source s, -1 for other sources.
int32_t lfo_of_source(uint8_t s) {
    const uint8_t sources[4] = {SRC_LFO1, SRC_LFO2, SRC_LFO3, SRC_LFO4};
    for (int32_t k = 0; k < 4; ++k)
        if (s == sources[k]) return k;
    return -1;
}

}  // namespace

bool matrix_reach(const uint8_t* image, int32_t d, int32_t knob, int32_t live_sum, ModReach& out) {
    if (d < 1 || d >= DEST_COUNT) return false;
    int32_t down = 0, up = 0;
    bool any = false;
    for (int32_t s = 0; s < MATRIX_SLOTS; ++s) {
        const uint8_t* b = image + matrix_slot_offset(s);
        int32_t a = int16_t(get_u16(b + SLOT_AMOUNT));
        if (b[SLOT_DEST] != d || b[SLOT_SOURCE] == SRC_NONE || a == 0) continue;
        any = true;
        const int32_t lfo = lfo_of_source(b[SLOT_SOURCE]);
        // An LFO's depth scales the amount first, so amount 16384 at depth 32768 counts as 8192.
        // At depth 65535 the product still fits in int32_t, as 32767 x 65535 is just below 2^31.
        if (lfo >= 0) a = a * int32_t(lfo_params_from_patch(image, lfo).depth) / 65535;
        if (b[SLOT_BIPOLAR]) {
            // A sum gains twice amount x source. A bipolar source swings 0.5 either way, so amount
            // 16384 reaches 16384 down and up, where a unipolar slot reaches 32768 one way.
            const int32_t m = a < 0 ? -a : a;
            down -= m;
            up += m;
        } else if (a > 0) {
            up += 2 * a;
        } else {
            down += 2 * a;
        }
    }
    // An LFO slot at depth 0 still counts here, and adds no reach.
    if (!any) return false;
    out.lo = modulated_knob(knob, down);
    out.hi = modulated_knob(knob, up);
    out.live = modulated_knob(knob, live_sum);
    return true;
}
