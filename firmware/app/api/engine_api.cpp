// Entry points of the engine's parameters, values, texts, patch records and drawn shapes.
#include "vorna_engine.h"

#include "bytes.h"
#include "engine/engine_state.h"
#include "engine/patch_publish.h"
#include "engine/render.h"
#include "lfo/lfo.h"
#include "lfo/stock_shapes.h"
#include "osc/WarpOscillator.h"
#include "seq/seq_state.h"
#include "synth/edit_state.h"
#include "synth/exchange.h"
#include "synth/fx_switch.h"
#include "synth/param_desc.h"
#include "synth/param_table.h"
#include "synth/param_text.h"
#include "synth/param_value.h"
#include "synth/patch_records.h"
#include "wavetable/additive_tables.h"

namespace {

// Indexed by LFO number without a check here, so callers test k against LFO_COUNT first.
const int32_t kDrawnParams[LFO_COUNT] = {L1_DRAWN, L2_DRAWN, L3_DRAWN, L4_DRAWN};

int32_t harmonics_param(int32_t osc) { return osc == 0 ? A_HARM : B_HARM; }

// Points straight into the edited patch image, so writes through it change the patch at once. The
// field holds HARM_COUNT level bytes followed by HARM_COUNT phase bytes. Any osc but 0 lands on B,
// which is why callers check the range first.
uint8_t* harmonics_field(int32_t osc) { return edit().image + param_offset(harmonics_param(osc)); }

uint8_t* drawn_field(int32_t k) { return edit().image + param_offset(kDrawnParams[k]); }

}  // namespace

// Both resets come first, so the patch applied and published next is the one they leave behind.
// The loop then polls until sp_poll reports nonzero, at most 64 times, and returns either way.
void sw_init(void) {
    engine_state_reset();
    seq_reset();
    render_apply_working_patch();
    publish_patch();
    for (int32_t i = 0; i < 64 && !sp_poll(); ++i) {
    }
}

// One buffer serves sw_record, sw_apply, sw_encode, sw_decode and sw_set_lfo_drawn, so a result
// must be copied out before the next of these writes over it.
uint8_t* sw_buf(void) { return exchange_buffer(); }
int32_t sw_buf_size(void) { return EXCHANGE_BYTES; }

int32_t sw_param_count(void) { return PARAM_COUNT; }
const char* sw_label(int32_t p) { return param_valid(p) ? param_desc(p).label : ""; }
int32_t sw_steps(int32_t p) { return param_steps(p); }
int32_t sw_steps_vary(int32_t p) { return param_steps_vary(p); }
int32_t sw_bipolar(int32_t p) { return param_bipolar(p); }
int32_t sw_automatable(int32_t p) { return param_automatable(p); }
int32_t sw_laneable(int32_t p) { return param_laneable(p); }
const char* sw_choice_name(int32_t p, int32_t i) { return param_choice_name(p, i); }
int32_t sw_param_dest(int32_t p) { return param_valid(p) ? param_desc(p).dest : 0; }

int32_t sw_value(int32_t p) { return param_value(p); }
int32_t sw_set_value(int32_t p, int32_t knob) { return param_set_value(p, knob); }
void sw_set_plain(int32_t p, int32_t plain) { param_set_plain(p, plain); }
int32_t sw_get_plain(int32_t p) { return param_get_plain(p); }
void sw_adjust(int32_t p, int32_t detents) { param_adjust(p, detents); }
const char* sw_text(int32_t p) { return param_text(p); }
int32_t sw_changed(int32_t p) { return is_marked(p); }

// A valid p clears its own mark and a p outside 0 to PARAM_COUNT - 1 clears all of them. A number
// inside the range that param_valid rejects clears nothing.
void sw_clear_changed(int32_t p) {
    if (param_valid(p)) clear_mark(p);
    else if (p >= PARAM_COUNT || p < 0) clear_all_marks();
}

uint32_t sw_gen(void) { return edit().change_counter; }

int32_t sw_record(int32_t p) { return write_record(p, exchange_buffer()); }

int32_t sw_apply(int32_t n, int32_t reset) { return apply_patch(exchange_buffer(), exchange_count(n), reset != 0); }

int32_t sw_encode(void) {
    int32_t length = encode_patch(exchange_buffer(), 0, EXCHANGE_BYTES);
    // A length beyond the buffer means the patch did not fit, and the caller gets 0 instead.
    return length > EXCHANGE_BYTES ? 0 : length;
}

int32_t sw_decode(int32_t n) { return decode_patch(exchange_buffer(), exchange_count(n)); }
int32_t sw_fit(int32_t max) {
    const int32_t bits = fit_patch(max);
    // Publishes only when fitting set parameters back; otherwise the caller just gets the bits.
    if (bits & FIT_SET_BACK) publish_patch();
    return bits;
}
uint32_t sw_layout_hash(void) { return layout_hash(); }
void sw_publish(void) { publish_patch(); }

int32_t sp_tempo(void) { return edit().tempo; }

int32_t sw_harm(int32_t osc, int32_t h) {
    if (uint32_t(osc) >= 2u || uint32_t(h) >= uint32_t(HARM_COUNT)) return 0;
    const uint8_t* field = harmonics_field(osc);
    // Level in the low byte, phase in the next: level 200 with phase 64 gives 64 * 256 + 200 =
    // 16584.
    return field[h] | field[HARM_COUNT + h] << 8;
}

void sw_set_harm(int32_t osc, int32_t h, int32_t level, int32_t phase) {
    // The unsigned casts turn negative numbers into huge ones, so one comparison rejects both
    // ends.
    if (uint32_t(osc) >= 2u || uint32_t(h) >= uint32_t(HARM_COUNT)) return;
    uint8_t* field = harmonics_field(osc);
    field[h] = uint8_t(clamp_i32(level, 0, 255));
    field[HARM_COUNT + h] = uint8_t(clamp_i32(phase, 0, 255));
    mark_changed(harmonics_param(osc));
}

const uint8_t* sw_lfo_drawn(int32_t k) { return uint32_t(k) < uint32_t(LFO_COUNT) ? drawn_field(k) : nullptr; }

void sw_set_lfo_drawn(int32_t k) {
    if (uint32_t(k) >= uint32_t(LFO_COUNT)) return;
    uint8_t* field = drawn_field(k);
    // The shape is copied into the image first and normalised there, so the exchange buffer keeps
    // the caller's raw bytes.
    copy_bytes(field, exchange_buffer(), DRAWN_SHAPE_BYTES);
    drawn_shape_normalise(field);
    mark_changed(kDrawnParams[k]);
}

int32_t sw_dest_ready(int32_t d) { return fx_dest_ready(edit().image, d); }
