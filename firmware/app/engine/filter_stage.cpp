// The filter stage: limit, normalisation, the (pass-through) filter and the way back.
#include "filter_stage.h"

#include "bytes.h"
#include "fixed.h"

namespace {

// One level's constants: the level, its limit, and its odd part (the level without its trailing
// zero bits).
struct Level {
    int32_t g, limit, odd;
    explicit Level(int32_t level) : g(level), limit(level >> 3), odd(level >> __builtin_ctz(uint32_t(level))) {}
};

// The filter takes the voice sum divided by the loudest envelope's level, so that its drive and
// resonance meet the same signal level over a whole note however far the envelope has fallen;
// the multiply back puts the envelope in again. The two steps stay even while the filter passes
// its input through, because their rounding is part of every output sample.
//
// x (limited already) divided by g (Q30, truncating) and multiplied back by g (Q30, flooring) as
// one step, which is what the pass-through filter leaves. For x > 0, with q = floor(x 2^30 / g)
// and the remainder r = x 2^30 - q g in 0 .. g - 1, the way back gives x - 1 when r > 0 (g <= 1.0
// keeps r below 2^30) and x when g divides x 2^30, that is when g's odd part divides x; for
// x <= 0 the division rounds towards zero and the product floors back to x. Levels above 1.0
// take the two steps as they are.
inline int32_t through_normalisation(int32_t x, const Level& l) {
    if (l.g > ONE_Q30) return int32_t(((int64_t(x) * ONE_Q30 / l.g) * l.g) >> 30);
    if (x <= 0) return x;
    return l.odd > x || x % l.odd != 0 ? x - 1 : x;
}

// The sub-block at one level. The common case, levels at most 1.0 whose odd part exceeds every
// sample (so that no sample is divided exactly), is a pair of loops without branches: limit,
// then one off each positive sample.
void at_level(int32_t* bus, int32_t frames, const Level& l) {
    int32_t loudest = 0;
    for (int32_t i = 0; i < frames; ++i) {
        bus[i] = clamp_i32(bus[i], -l.limit, l.limit);
        loudest = bus[i] > loudest ? bus[i] : loudest;
    }
    if (l.g <= ONE_Q30 && l.odd == 1) return;  // 1.0 and the floor divide every sample exactly
    if (l.g <= ONE_Q30 && l.odd > loudest) {
        for (int32_t i = 0; i < frames; ++i) bus[i] -= int32_t(bus[i] > 0);
        return;
    }
    for (int32_t i = 0; i < frames; ++i) bus[i] = through_normalisation(bus[i], l);
}

}  // namespace

int32_t normalise_level(int32_t peak_start, int32_t peak_end, int32_t i, int32_t frames) {
    const int64_t rise = (int64_t(peak_end) - peak_start) * i;
    const int64_t g = peak_start + (frames <= 1 ? 0 : rise / (frames - 1));
    return int32_t(g < NORMALISE_FLOOR_Q30 ? NORMALISE_FLOOR_Q30 : g);
}

void filter_stage(int32_t* bus, int32_t frames, int32_t peak_start, int32_t peak_end) {
    if (peak_start == peak_end) {  // the loudest envelope holds still: one level for the sub-block
        at_level(bus, frames, Level(normalise_level(peak_start, peak_end, 0, frames)));
        return;
    }
    for (int32_t i = 0; i < frames; ++i) {
        const Level level(normalise_level(peak_start, peak_end, i, frames));
        bus[i] = through_normalisation(clamp_i32(bus[i], -level.limit, level.limit), level);
    }
}
