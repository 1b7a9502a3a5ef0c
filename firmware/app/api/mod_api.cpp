// Entry points of the matrix's reach over a knob.
#include "vorna_engine.h"

#include "engine/matrix_reach.h"
#include "engine/modulation.h"
#include "synth/edit_state.h"
#include "synth/param_desc.h"
#include "synth/param_value.h"

namespace {

int32_t g_reach[3];  // lo, hi, live of the last parameter sw_mod found modulated

}  // namespace

int32_t sw_mod(int32_t p) {
    if (!param_valid(p)) return 0;
    const int32_t d = param_desc(p).dest;
    ModReach r;
    if (!matrix_reach(edit().image, d, param_value(p), modulation_live_sum(d), r)) return 0;
    g_reach[0] = r.lo;
    g_reach[1] = r.hi;
    g_reach[2] = r.live;
    return 1;
}

const int32_t* sw_mod_values(void) { return g_reach; }
