// Entry points of the wavetable store: the loader step, table queries and the user banks.
#include "vorna_engine.h"

#include "engine/patch_publish.h"
#include "synth/edit_state.h"
#include "synth/param_table.h"
#include "synth/patch_records.h"
#include "synth/synth.h"
#include "wavetable/band_tables.h"
#include "wavetable/factory_tables.h"
#include "wavetable/table_catalog.h"
#include "wavetable/table_store.h"
#include "wavetable/user_banks.h"

namespace {

constexpr int32_t kPictureBuffers = 2;
constexpr int32_t kPictureSamples = 256;

int8_t g_silent_frame[kPictureSamples];
int8_t g_pictures[kPictureBuffers][kPictureSamples];
int32_t g_next_picture;

// Level 0 of frame f (clamped) of table t where the store has it: the slot that holds t, or for a
// factory table its compiled frames (the very bytes a slot would hold); else silence.
const int8_t* stored_frame(int32_t t, int32_t f) {
    const int32_t osc = table_slot_holding(t);
    if (osc >= 0) {
        const TableSlotView& v = table_slot(osc);
        const int32_t frame = f < 0 ? 0 : f >= v.frames ? v.frames - 1 : f;
        return table_frame(v, 0, frame);
    }
    const int8_t* compiled = factory_stored_frame(t, f);
    return compiled ? compiled : g_silent_frame;
}

int32_t table_scale(int32_t t) {
    const int32_t osc = table_slot_holding(t);
    if (osc >= 0) return table_slot(osc).scale_q12;
    return factory_scale_q12(t);
}

// What one unit of an edge's height times a Q15 step is in stored samples of a table of this scale,
// Q32: (1 / 8128 of full scale) / (scale / (4096 x 127) per sample) / 32768 = 1 / (512 x scale).
int64_t edge_unit_q32(int32_t scale_q12) { return (int64_t(1) << 23) / (scale_q12 > 0 ? scale_q12 : 1); }

// An edge's band-limited step at sample i of 256, in stored samples (edge_unit_q32 of the table).
int32_t edge_at(uint32_t edge, int32_t i, int64_t unit_q32) {
    const uint32_t d = (uint32_t(i) * 256u - uint32_t(edge_position(edge))) & 0xffffu;
    const int32_t k = int32_t(d >> 8), frac = int32_t(d & 255);
    const int32_t a = kEdgeStepQ15[k], b = kEdgeStepQ15[(k + 1) & (EDGE_STEP_ENTRIES - 1)];
    const int64_t step_q15 = a + (((b - a) * frac) >> 8);
    return int32_t((int64_t(edge_height(edge)) * step_q15 * unit_q32 + (int64_t(1) << 31)) >> 32);
}

}  // namespace

int32_t sp_poll(void) { return table_store_poll(synth_published_patch()) ? 1 : 0; }

int32_t sw_factory_tables(void) { return FACTORY_TABLES; }

int32_t sw_table_frames(int32_t t) {
    if (is_factory_table(t) || is_automaton_table(t)) return table_builtin_frames(t);
    if (is_user_table(t)) return user_table_frames(t);
    if (t == FIRST_OWN_TABLE || t == FIRST_OWN_TABLE + 1) {
        const int32_t osc = table_slot_holding(t);
        return osc >= 0 ? table_slot(osc).frames : 0;
    }
    return 0;
}

const int8_t* sw_table_stored(int32_t t, int32_t f) {
    if (sw_table_frames(t) <= 0) return nullptr;
    return stored_frame(t, f);
}

int32_t sw_table_edges(int32_t t, int32_t f, uint32_t* out, int32_t max) {
    if (out == nullptr || max <= 0) return 0;
    const uint32_t* first = nullptr;
    const int32_t n = factory_frame_edges(t, f, &first);
    const int32_t count = n < max ? n : max;
    for (int32_t i = 0; i < count; ++i) out[i] = first[i];
    return count;
}

const int8_t* sw_table_frame(int32_t t, int32_t f) {
    if (sw_table_frames(t) <= 0) return nullptr;
    const int8_t* stored = stored_frame(t, f);
    int8_t* out = g_pictures[g_next_picture];
    g_next_picture = (g_next_picture + 1) % kPictureBuffers;
    const uint32_t* edges = nullptr;
    const int32_t n = factory_frame_edges(t, f, &edges);
    const int64_t unit_q32 = edge_unit_q32(table_scale(t));
    for (int32_t i = 0; i < kPictureSamples; ++i) {
        int32_t v = stored[i];
        for (int32_t e = 0; e < n; ++e) v += edge_at(edges[e], i, unit_q32);
        out[i] = int8_t(v > 127 ? 127 : v < -127 ? -127 : v);
    }
    return out;
}

int32_t sw_table_scale(int32_t t) { return table_scale(t); }

int32_t sw_slot_table(int32_t osc) { return table_slot_complete(osc); }

uint8_t* sw_bank(int32_t b) { return user_bank_memory(b); }

int32_t sw_bank_scan(int32_t b) {
    if (uint32_t(b) >= uint32_t(USER_BANKS)) return 0;
    const int32_t count = user_bank_scan(b);
    bool a_changed = find_table_by_name(0);
    bool b_changed = find_table_by_name(1);
    if (a_changed || b_changed) publish_patch();
    return count;
}
