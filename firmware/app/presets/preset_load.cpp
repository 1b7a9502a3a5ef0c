// Loading a factory preset: the default sound, then the preset's settings through the plain-value
// path with its after-write rules.
#include "preset_load.h"

#include "preset_codes.h"
#include "preset_table.h"
#include "synth/edit_state.h"
#include "synth/param_table.h"
#include "synth/param_value.h"
#include "synth/patch_records.h"

namespace {

// Rebuilds a sound by loading the default image, writing each decoded pair over it, then finishing
// the whole patch once. Invalid and global parameters are dropped here, after decoding, so the
// stream stays in step.
void apply_pair(int32_t p, int32_t plain) {
    if (!param_valid(p) || kind_is_global(param_table_desc(p).kind)) return;
    param_set_plain(p, plain);
}

}  // namespace

void preset_apply_stream(const uint8_t* data, int32_t bytes, int32_t offset, int32_t count) {
    edit_load_default_image();
    PresetReader reader = preset_reader(data, bytes, offset);
    // Starting at -1 lets a first step of 1 name parameter 0.
    int32_t p = -1;
    for (int32_t k = 0; k < count; ++k) {
        p = read_preset_param(&reader, p);
        const int32_t plain = read_preset_value(&reader);
        if (reader.ran_out) p = 0;
        apply_pair(p, reader.ran_out ? 0 : plain);
    }
    finish_whole_patch();
}

void preset_load(int32_t i) {
    // The unsigned comparison also turns away negative numbers, before preset_entry needs a valid
    // index.
    if (uint32_t(i) >= uint32_t(PRESET_COUNT)) return;
    const PresetEntry& e = preset_entry(i);
    preset_apply_stream(preset_data(), preset_data_bytes(), e.offset, e.count);
}
