// The voices and everything that starts, steals, glides and releases them.
#pragma once

#include <stdint.h>

#include "arp/arp.h"
#include "note_queue.h"
#include "voice.h"

constexpr int32_t MONO_STACK = 16;

struct VoiceEngine {
    Voice voices[VOICE_COUNT];
    uint32_t age_counter;
    int32_t last_note;
    int32_t last_pitch_q24;
    bool note_played;
    uint8_t mono_stack[MONO_STACK];  // oldest first
    int32_t mono_count;
    uint32_t held[4];   // held-note bitmap, bit n = note n
    uint32_t gated[4];  // notes held by a gated voice, rebuilt after each block
    int32_t usable;     // voices the unison counts leave, 1..8
    int32_t rendered;   // voices rendered in the last block
    Envelope env2;
    Envelope env3;
    uint8_t velocity;   // of the last note-on taken from the queue
    uint8_t channel;
    OscStreams streams;
    UnisonTable unison[2];
};

VoiceEngine& voice_engine();
// The whole voice engine back to its start: voices, ENV2, ENV3, unison tables, random streams.
void voice_engine_reset();

// Voices reset: every field zero but the noise seed, no note, no glide.
void voices_reset(VoiceEngine& e);
// After a patch is applied (and the matrix set up from it, whose level and pan flags shape the
// unison tables and the voice count): envelopes set up, unison tables, the usable voice count.
void voices_apply_patch(VoiceEngine& e, const uint8_t* patch);

// A note started or released on the voices (mono or poly as MONO says); the held keys are the
// queue's to keep.
void voices_note_on(VoiceEngine& e, const uint8_t* patch, int32_t note);
void voices_note_off(VoiceEngine& e, const uint8_t* patch, int32_t note);
// Every held key released (through the arpeggiator when one is given) and every voice let go.
void voices_all_notes_off(VoiceEngine& e, const uint8_t* patch, bool fast, Arp* arp);
// Takes every queued note event, keeping the held keys; the notes go to the arpeggiator when one
// is given (it runs), else to the voices.
void voices_take_queue(VoiceEngine& e, NoteQueue& q, const uint8_t* patch, Arp* arp);
// Whether a key is down by the notes taken from the queue.
bool voices_key_held(const VoiceEngine& e, int32_t note);

// Moves every running glide on by one sub-block of f frames.
void voices_advance_glides(VoiceEngine& e, int32_t frames);
// Rebuilds the gated-note bitmap from the voices whose gate is set.
void voices_update_gated(VoiceEngine& e);
