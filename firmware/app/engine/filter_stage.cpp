// The filter stage: the voice sum limited and divided by the loudest envelope before the filter,
// multiplied by it after.
//
// The filter takes the voice sum divided by the loudest envelope's level, so that its drive and
// resonance meet the same signal level over a whole note however far the envelope has fallen;
// the multiply back puts the envelope in again.
#include "filter_stage.h"

#include "bytes.h"
#include "fixed.h"

namespace {

inline int32_t normalise(int32_t x, int32_t g) {
    const int32_t limit = g >> 3;
    return int32_t(int64_t(clamp_i32(x, -limit, limit)) * ONE_Q30 / g);
}

inline int32_t restore(int32_t x, int32_t g) { return int32_t((int64_t(x) * g) >> 30); }

}  // namespace

int32_t normalise_level(int32_t peak_start, int32_t peak_end, int32_t i, int32_t frames) {
    const int64_t rise = (int64_t(peak_end) - peak_start) * i;
    const int64_t g = peak_start + (frames <= 1 ? 0 : rise / (frames - 1));
    return int32_t(g < NORMALISE_FLOOR_Q30 ? NORMALISE_FLOOR_Q30 : g);
}

void normalise_sub_block(int32_t* bus, int32_t frames, int32_t peak_start, int32_t peak_end) {
    if (peak_start == peak_end) {  // the loudest envelope holds still: one level for the sub-block
        const int32_t g = normalise_level(peak_start, peak_end, 0, frames);
        for (int32_t i = 0; i < frames; ++i) bus[i] = normalise(bus[i], g);
        return;
    }
    for (int32_t i = 0; i < frames; ++i) bus[i] = normalise(bus[i], normalise_level(peak_start, peak_end, i, frames));
}

void restore_sub_block(int32_t* bus, int32_t frames, int32_t peak_start, int32_t peak_end) {
    if (peak_start == peak_end) {
        const int32_t g = normalise_level(peak_start, peak_end, 0, frames);
        for (int32_t i = 0; i < frames; ++i) bus[i] = restore(bus[i], g);
        return;
    }
    for (int32_t i = 0; i < frames; ++i) bus[i] = restore(bus[i], normalise_level(peak_start, peak_end, i, frames));
}
