/* The engine library's C interface: 112 entry points, static state, no handles.
   Every argument and result is a 32-bit integer unless noted; strings and blocks are owned by the
   library and stay valid until the next call that rewrites them. */
#ifndef VORNA_ENGINE_H
#define VORNA_ENGINE_H

#include <stdint.h>

#ifdef __cplusplus
#define SW_EXTERN extern "C"
#else
#define SW_EXTERN extern
#endif

#if defined(_WIN32)
#define SW_API SW_EXTERN __declspec(dllexport)
#else
#define SW_API SW_EXTERN __attribute__((visibility("default")))
#endif

/* State and the exchange buffer */
SW_API void sw_init(void);
SW_API uint8_t* sw_buf(void);
SW_API int32_t sw_buf_size(void);

/* Parameters */
SW_API int32_t sw_param_count(void);
SW_API const char* sw_label(int32_t p);
SW_API int32_t sw_steps(int32_t p);
SW_API int32_t sw_steps_vary(int32_t p);
SW_API int32_t sw_bipolar(int32_t p);
SW_API int32_t sw_automatable(int32_t p);
SW_API int32_t sw_laneable(int32_t p);
SW_API const char* sw_choice_name(int32_t p, int32_t i);
SW_API int32_t sw_param_dest(int32_t p);
SW_API int32_t sw_param_cc(int32_t p);
SW_API int32_t sw_param_nrpn(int32_t p);

/* Values and text */
SW_API int32_t sw_value(int32_t p);
SW_API int32_t sw_set_value(int32_t p, int32_t knob);
SW_API void sw_set_plain(int32_t p, int32_t plain);
SW_API int32_t sw_get_plain(int32_t p);
SW_API void sw_adjust(int32_t p, int32_t detents);
SW_API const char* sw_text(int32_t p);
SW_API int32_t sw_changed(int32_t p);
SW_API void sw_clear_changed(int32_t p);
SW_API uint32_t sw_gen(void);

/* Patch records */
SW_API int32_t sw_record(int32_t p);
SW_API int32_t sw_apply(int32_t n, int32_t reset);
SW_API int32_t sw_encode(void);
SW_API int32_t sw_decode(int32_t n);
SW_API int32_t sw_fit(int32_t max);
SW_API uint32_t sw_layout_hash(void);
SW_API void sw_publish(void);

/* Factory presets and user wavetable banks */
SW_API int32_t sw_preset_count(void);
SW_API const char* sw_preset_name(int32_t i);
SW_API int32_t sw_preset_category(int32_t i);
SW_API void sw_preset_load(int32_t i);
SW_API uint8_t* sw_bank(int32_t b);
SW_API int32_t sw_bank_scan(int32_t b);

/* MIDI map and MIDI input */
SW_API int32_t sw_midimap_param(int32_t cc);
SW_API int32_t sw_midimap_learnable(int32_t cc);
SW_API int32_t sw_midimap_assign(int32_t cc, int32_t p);
SW_API void sw_midimap_reset(void);
SW_API uint32_t sw_midimap_gen(void);
SW_API int32_t sw_midimap_encode(uint8_t* out, int32_t size);
SW_API int32_t sw_midimap_decode(const uint8_t* bytes, int32_t n);
SW_API int32_t sp_cc(int32_t cc, int32_t value);
SW_API int32_t sp_cc_last(void);
SW_API void sp_controller(int32_t which, int32_t value14);
SW_API void sp_reset_controllers(void);
SW_API void sp_note_on(int32_t note, int32_t velocity);
SW_API void sp_note_off(int32_t note);
SW_API void sw_note(int32_t note, int32_t on);
SW_API int32_t sp_tempo(void);

/* Rendering */
/* Entries of the note queue between the note entry points and the next render, which empties it
   (but the first render after a whole new patch fades out and leaves the queue to the next one);
   a note-on takes two when it first releases the same key, a note-off or sw_panic one. Entries
   beyond it are dropped. */
#define SW_NOTE_QUEUE_SIZE 32
SW_API int32_t sp_poll(void);
SW_API int32_t sw_poll(void);
SW_API void sw_panic(void);
SW_API const float* sw_render(int32_t frames);
SW_API void sw_transport(int32_t play);
SW_API int32_t sw_voices(void);

/* Wavetables */
SW_API int32_t sw_factory_tables(void);
SW_API int32_t sw_table_frames(int32_t t);
SW_API const int8_t* sw_table_frame(int32_t t, int32_t f);
SW_API const int8_t* sw_table_stored(int32_t t, int32_t f);
SW_API int32_t sw_table_edges(int32_t t, int32_t f, uint32_t* out, int32_t max);
SW_API int32_t sw_table_scale(int32_t t);
SW_API int32_t sw_slot_table(int32_t osc);
SW_API int32_t sw_harm(int32_t osc, int32_t h);
SW_API void sw_set_harm(int32_t osc, int32_t h, int32_t level, int32_t phase);

/* Pictures */
SW_API const int16_t* sw_preview(int32_t osc);
SW_API const int16_t* sw_preview_at(int32_t osc, int32_t position, int32_t amount);
SW_API const int32_t* sw_dist_curve(int32_t n);
SW_API int32_t sw_delay_ms(int32_t side);
SW_API const uint8_t* sw_lfo_drawn(int32_t k);
SW_API void sw_set_lfo_drawn(int32_t k);
SW_API const uint16_t* sw_lfo_wave(int32_t k, int32_t n);
SW_API const uint8_t* sw_chaos_trace(int32_t c, int32_t n);
SW_API int32_t sw_dest_ready(int32_t d);
SW_API int32_t sw_mod(int32_t p);
SW_API const int32_t* sw_mod_values(void);

/* Live readout */
SW_API void sw_live(void);
SW_API int32_t sw_live_env(int32_t k);
SW_API int32_t sw_live_env_level(int32_t k);
SW_API uint32_t sw_live_lfo(int32_t k);
SW_API int32_t sw_live_pos(int32_t osc);
SW_API int32_t sw_live_table(int32_t osc);
SW_API int32_t sw_live_fx(int32_t i);
SW_API int32_t sw_live_chaos(int32_t k);
SW_API int32_t sw_live_voice_step(void);
SW_API uint32_t sw_gated(int32_t w);

/* Sequencer lanes */
SW_API int32_t sw_seq_add(int32_t lane, int32_t tick, int32_t value);
SW_API int32_t sw_seq_bars(int32_t lane);
SW_API void sw_seq_clear(int32_t lane);
SW_API int32_t sw_seq_count(int32_t lane);
SW_API int32_t sw_seq_decode(int32_t n);
SW_API void sw_seq_delete(int32_t lane, int32_t index);
SW_API int32_t sw_seq_encode(void);
SW_API int32_t sw_seq_free(void);
SW_API void sw_seq_key(int32_t note, int32_t on);
SW_API int32_t sw_seq_move(int32_t lane, int32_t index, int32_t delta);
SW_API int32_t sw_seq_param(int32_t lane);
SW_API void sw_seq_play(int32_t on);
SW_API void sw_seq_point_set(int32_t lane, int32_t index, int32_t value);
SW_API const uint16_t* sw_seq_points(int32_t lane);
SW_API int32_t sw_seq_poll(int32_t now_ms);
SW_API void sw_seq_prefer(int32_t lane);
SW_API void sw_seq_record(int32_t on);
SW_API void sw_seq_set(int32_t lane, int32_t p);
SW_API int32_t sw_seq_set_bars(int32_t lane, int32_t bars);
SW_API int32_t sw_seq_state(void);
SW_API int32_t sw_seq_thin(int32_t tolerance);
SW_API int32_t sw_seq_ticks(void);
SW_API int32_t sw_seq_touch(int32_t p, int32_t now_ms);
SW_API int32_t sw_seq_value(int32_t lane, int32_t position);
SW_API uint32_t sw_seq_version(void);

#endif
