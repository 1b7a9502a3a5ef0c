// Key bookkeeping between the played keys and the synthesizer's notes: the synthesizer hears a
// note-on for every key and a note-off only when the last key sounding that note is released.
#include "note_input.h"

#include "render.h"

namespace {

constexpr int8_t kNone = -1;

struct Keys {
    int8_t sounds[128];   // the note each key sounds, kNone
    uint8_t count[128];   // keys sounding each note
};

Keys g_keys;

}  // namespace

void note_input_forget() {
    for (int8_t& s : g_keys.sounds) s = kNone;
    for (uint8_t& c : g_keys.count) c = 0;
}

void note_input_off(int32_t key) {
    if (uint32_t(key) > 127u || g_keys.sounds[key] == kNone) return;
    int32_t note = g_keys.sounds[key];
    g_keys.sounds[key] = kNone;
    if (g_keys.count[note] == 0) return;
    if (--g_keys.count[note] == 0) note_queue_push(render_state().queue, uint8_t(note), false, 100, 0);
}

void note_input_on(int32_t key, int32_t velocity) {
    if (uint32_t(key) > 127u) return;
    if (g_keys.sounds[key] != kNone) note_input_off(key);
    int32_t note = key;
    g_keys.sounds[key] = int8_t(note);
    if (g_keys.count[note] < 255) ++g_keys.count[note];
    note_queue_push(render_state().queue, uint8_t(note), true, velocity, 0);
}
