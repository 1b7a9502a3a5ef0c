// The distortion curve the editor draws: the shaper alone for inputs from -1 to +1.
#include "vorna_engine.h"

#include "fixed.h"
#include "fx/dist_shaper.h"
#include "synth/edit_state.h"
#include "synth/patch_read.h"

namespace {

constexpr int32_t CURVE_POINTS = 128;

int32_t curve[CURVE_POINTS];

}  // namespace

const int32_t* sw_dist_curve(int32_t n) {
    n = n < 1 ? 1 : n > CURVE_POINTS ? CURVE_POINTS : n;
    DistShape shape = {};
    dist_mode_coeffs(shape, patch_u8(edit().image, DIST_MODE), patch_u16(edit().image, DIST_DRIVE));
    for (int32_t i = 0; i < n; ++i) {
        // Input i is i 2 / (n - 1) - 1; a single point is the curve at 0.
        const uint32_t above = n > 1 ? uint32_t(i) * uint32_t(2 * ONE_Q24) / uint32_t(n - 1) : uint32_t(ONE_Q24);
        curve[i] = dist_shape(shape, int32_t(above) - ONE_Q24);
    }
    return curve;
}
