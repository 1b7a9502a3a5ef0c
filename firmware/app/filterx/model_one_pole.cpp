// "LP 6" and "HP 6": a one-pole fed twice per sample on Q27 values, tapped at its low or high.
#include "fixed.h"
#include "model_filter.h"
#include "model_coeffs.h"
#include "model_math.h"
#include "model_types.h"

void one_pole_setup(ModelFilterState& s, const FilterParams& p) {
    s.coef.one_pole.g = one_pole_g(cutoff_stretch(p.cutoff));
}

namespace {
template <bool HIGH>
void run(ModelFilterState& s, int32_t* x, int32_t n) {
    OnePoleRun r = s.run.one_pole;
    const int32_t g = s.coef.one_pole.g, dry = s.dry, wet = s.wet, drive = s.drive;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t u = filter_shape(x[i], drive);
        const int32_t out = one_pole_2x<HIGH>(r, u * 8, g);
        x[i] = mix(dry, u, wet, out >> 3);
    }
    s.run.one_pole = r;
}
}  // namespace

void one_pole_process(ModelFilterState& s, int32_t* x, int32_t n) {
    if (s.type == FT_HP6)
        run<true>(s, x, n);
    else
        run<false>(s, x, n);
}
