// What the sequencer reads from and drives in the rest of the engine.
#include "engine_link.h"

#include "engine/note_input.h"
#include "engine/patch_publish.h"
#include "engine/render.h"
#include "synth/edit_state.h"
#include "synth/param_table.h"
#include "synth/param_value.h"

namespace {

// Thin adapters through which the sequencer reaches transport, parameters, notes and patch
// publishing, keeping no state of their own.
constexpr int32_t kClickOn = 1;
constexpr int32_t kClickRec = 2;
constexpr int32_t kNoteVelocity = 100;

}  // namespace

// Drops 24 of the 32 fraction bits, so one whole position unit counts as 256.
uint64_t seq_position() { return render_state().transport.position_q32 >> 24; }

void seq_run_transport(bool play) { transport_play(render_state().transport, play); }

int32_t seq_knob(int32_t p) { return param_value(p); }
void seq_set_knob(int32_t p, int32_t knob) { param_set_value(p, knob); }
bool seq_param_laneable(int32_t p) { return param_laneable(p); }
bool seq_param_stepped(int32_t p) { return param_steps(p) != 0; }
void seq_publish() { publish_patch(); }

void seq_note_on(int32_t note) { note_input_on(note, kNoteVelocity); }
void seq_note_off(int32_t note) { note_input_off(note); }

void seq_update_click(bool playing, bool recording) {
    int32_t click = edit().click;
    // The result is stored, not recomputed, so a change of click setting, play or record state
    // takes effect at the next call.
    render_state().transport.click_enabled = playing && (click == kClickOn || (click == kClickRec && recording));
}

// Adding 32767 rounds to the nearest whole BPM; knob 65535 gives exactly TEMPO_MAX.
int32_t seq_tempo_bpm() { return (param_value(TEMPO) * (TEMPO_MAX - TEMPO_MIN) + 32767) / 65535 + TEMPO_MIN; }
// Plain values are in hundredths: 120 BPM is passed as 12000.
void seq_set_tempo_bpm(int32_t bpm) { param_set_plain(TEMPO, bpm * 100); }
