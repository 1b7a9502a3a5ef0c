// The edited sound's storage, its change marks and typed field access.
#include "edit_state.h"

#include "bytes.h"

namespace {

EditState g_edit;

constexpr int32_t kStartTempo = 120;
constexpr int32_t kStartClick = 2;      // REC
constexpr int32_t kStartBendRange = 1;  // 2 semitones

}  // namespace

EditState& edit() { return g_edit; }

void edit_reset_globals() {
    g_edit.tempo = kStartTempo;
    g_edit.click = kStartClick;
    for (int32_t& s : g_edit.settings) s = 0;
    g_edit.settings[param_offset(BEND_RANGE)] = kStartBendRange;
}

void edit_load_default_image() { copy_bytes(g_edit.image, default_image(), PATCH_BYTES); }

void mark_changed(int32_t p) {
    if (!param_valid(p)) return;
    g_edit.marks[p >> 5] |= 1u << (p & 31);
    ++g_edit.change_counter;
}

void bump_changes() { ++g_edit.change_counter; }

void clear_mark(int32_t p) {
    if (param_valid(p)) g_edit.marks[p >> 5] &= ~(1u << (p & 31));
}

bool is_marked(int32_t p) { return param_valid(p) && (g_edit.marks[p >> 5] >> (p & 31) & 1); }

void mark_all() {
    for (int32_t p = 0; p < PARAM_COUNT; ++p) mark_changed(p);
}

void clear_all_marks() {
    for (uint32_t& w : g_edit.marks) w = 0;
}

int32_t field_get(const ParamDesc& d) {
    const uint8_t* b = g_edit.image + d.offset;
    switch (d.kind) {
        case K_BIPOLAR: return int16_t(get_u16(b));
        case K_INTEGER: return int8_t(b[0]);
        case K_CUTOFF: return int32_t(get_u32(b));
        default: return d.size == 1 ? b[0] : d.size == 2 ? int32_t(get_u16(b)) : 0;
    }
}

void field_put(const ParamDesc& d, int32_t v) {
    uint8_t* b = g_edit.image + d.offset;
    if (d.size == 1) b[0] = uint8_t(v);
    else if (d.size == 2) put_u16(b, uint32_t(v));
    else if (d.size == 4) put_u32(b, uint32_t(v));
}
