// Handing the edited patch to the synthesizer, and forgetting held keys when the sound is new.
#include "patch_publish.h"

#include <stdint.h>

#include "engine/note_input.h"
#include "synth/edit_state.h"
#include "synth/synth.h"

namespace {

uint32_t g_published_generation;

}  // namespace

void take_generation_as_published() { g_published_generation = edit().generation; }

void publish_patch() {
    bool whole = edit().generation != g_published_generation;
    if (whole) note_input_forget();
    g_published_generation = edit().generation;
    synth_publish(edit().image, whole);
}
