// Key bookkeeping between the played keys and the synthesizer's notes: the synthesizer hears a
// note-on for every key and a note-off only when the last key sounding that note is released.
#include "note_input.h"

#include "arp/scales.h"
#include "render.h"
#include "synth/edit_state.h"
#include "synth/patch_read.h"

namespace {

constexpr int8_t kNone = -1;

// SCALE_OUT: what a note outside the patch's scale does.
enum OutOfKey : int32_t { kCorrect, kMute, kThru };  // CORRECT is also what a stored value beyond THRU does

struct Keys {
    int8_t sounds[128];   // the note each key sounds, kNone
    uint8_t count[128];   // keys sounding each note
};

Keys g_keys;

// The note key plays in the edited patch's scale, or -1 when it plays nothing.
int32_t scaled_note(int32_t key) {
    const uint8_t* patch = edit().image;
    const int32_t scale_key = int32_t(patch_u8(patch, SCALE_KEY)), scale = int32_t(patch_u8(patch, SCALE));
    switch (edit().settings[param_offset(SCALE_OUT)]) {
        case kThru: return key;
        case kMute: return scale_mask(scale_key, scale) >> (key % 12) & 1 ? key : -1;
        default: return scale_correct(key, scale_key, scale);
    }
}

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
    const int32_t note = scaled_note(key);
    if (note < 0) return;
    g_keys.sounds[key] = int8_t(note);
    if (g_keys.count[note] < 255) ++g_keys.count[note];
    note_queue_push(render_state().queue, uint8_t(note), true, velocity, 0);
}
