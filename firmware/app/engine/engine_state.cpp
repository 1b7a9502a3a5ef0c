// The one reset of the engine's whole state, in the order engine_state.h lists it.
#include "engine_state.h"

#include "bytes.h"
#include "live_snapshot.h"
#include "midimap/cc_input.h"
#include "midimap/midi_map.h"
#include "modulation.h"
#include "note_input.h"
#include "osc/WarpOscillator.h"
#include "patch_publish.h"
#include "presets/preset_load.h"
#include "render.h"
#include "synth/edit_state.h"
#include "synth/synth.h"
#include "voice_engine.h"
#include "wavetable/additive_tables.h"
#include "wavetable/table_store.h"

void engine_state_reset() {
    table_store_reset();
    additive_set_warp_render(osc_render_cycle);
    fill_bytes(reinterpret_cast<uint8_t*>(&edit()), 0, int32_t(sizeof(EditState)));
    edit_reset_globals();
    preset_load(0);
    clear_all_marks();
    edit().change_counter = 0;  // the sound an engine starts on is no change
    edit().generation = 0;
    take_generation_as_published();
    synth_init();
    synth_set_tempo(edit().tempo);
    render_reset();
    voice_engine_reset();
    osc_init();
    modulation_init();
    note_input_forget();
    live_reset();
    midimap_reset();
    cc_input_reset();
}
