// The picture of an oscillator's cycle: one frame of its table through its warp.
#include "live_preview.h"

#include "bytes.h"
#include "live_snapshot.h"
#include "synth/param_table.h"
#include "synth/param_value.h"
#include "wavetable/table_store.h"

namespace {

constexpr int32_t kWarpParam[2] = {A_WARP, B_WARP};
constexpr int32_t kAmountParam[2] = {A_AMT, B_AMT};

int16_t g_preview[OSC_CYCLE];

// The warp choice nearest the knob, 0 for a list of one choice or none.
int32_t warp_mode(int32_t o) {
    const int32_t choices = param_steps(kWarpParam[o]);
    if (choices <= 1) return 0;
    return (param_value(kWarpParam[o]) * (choices - 1) + 32767) / 65535;
}

const int16_t* silence() {
    for (int16_t& s : g_preview) s = 0;
    return g_preview;
}

// One cycle of o's snapshot table; the snapshot is current.
const int16_t* render_preview(int32_t o, int32_t position, int32_t amount) {
    if (uint32_t(o) >= 2u) return silence();
    const int32_t table = int32_t(live_snapshot().table[o]);
    if (!table_slot_ready(o, table)) return silence();
    osc_render_cycle(table_slot(o), clamp_i32(position, 0, 65535), warp_mode(o), clamp_i32(amount, 0, 65535),
                     g_preview);
    return g_preview;
}

}  // namespace

const int16_t* osc_preview_at(int32_t o, int32_t position, int32_t amount) {
    live_refresh();
    return render_preview(o, position, amount);
}

const int16_t* osc_preview(int32_t o) {
    live_refresh();
    if (uint32_t(o) >= 2u) return silence();
    return render_preview(o, live_snapshot().position[o], live_knob(kAmountParam[o]));
}
