// What the sequencer reads from and drives in the rest of the engine: the transport, the
// parameters' knobs, the note input, the click and the tempo.
#pragma once

#include <stdint.h>

// The transport position in 1/256 tick (whole ticks x 256 and the top bits of the fraction).
uint64_t seq_position();
inline int64_t seq_current_tick() { return int64_t(seq_position() >> 8); }
void seq_run_transport(bool play);

int32_t seq_knob(int32_t p);
void seq_set_knob(int32_t p, int32_t knob);
bool seq_param_laneable(int32_t p);
bool seq_param_stepped(int32_t p);
void seq_publish();

// Notes played from note lanes, at velocity 100, as sw_note plays them.
void seq_note_on(int32_t note);
void seq_note_off(int32_t note);

// The transport's click: on while playing when CLICK is ON, or REC while recording.
void seq_update_click(bool playing, bool recording);

int32_t seq_tempo_bpm();
void seq_set_tempo_bpm(int32_t bpm);
