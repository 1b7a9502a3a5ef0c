// The voices and everything that starts, steals, glides and releases them.
#include "voice_engine.h"

#include "bytes.h"
#include "fixed.h"
#include "modulation.h"
#include "synth/patch_read.h"

namespace {

// The single instance behind voice_engine(). Its usable count is 0 after a reset, and until
// voices_apply_patch sets it every poly note lands on voice 0.
VoiceEngine g_engine;

constexpr uint32_t kMaxGlideSamples = 0x562a8;  // 8.02 s
constexpr int32_t kOctaveQ24 = 12 << 24;

// Note 60 is word 1, bit 28. The note must be 0..127, as nothing here checks the index; the
// callers do.
void set_held(uint32_t* bits, int32_t note, bool on) {
    if (on) bits[note >> 5] |= 1u << (note & 31);
    else bits[note >> 5] &= ~(1u << (note & 31));
}

bool is_held(const uint32_t* bits, int32_t note) { return bits[note >> 5] >> (note & 31) & 1; }

// The time follows the fifth power of the knob: at u = 0.5 it is 1/32 of the maximum, 11045
// samples. With GLIDE_SCALED that time is for one octave, so two octaves take twice as long and a
// semitone a twelfth.
uint32_t glide_samples(const uint8_t* patch, int32_t from, int32_t to) {
    int64_t u = expand_q30(patch_u16(patch, GLIDE));
    int64_t u2 = u * u >> 30;
    int64_t u5 = (u2 * u2 >> 30) * u >> 30;
    uint64_t samples = uint64_t(u5) * kMaxGlideSamples >> 30;
    if (patch_u8(patch, GLIDE_SCALED)) {
        int64_t distance = int64_t(to) - from;
        samples = samples * uint64_t(distance < 0 ? -distance : distance) / uint64_t(kOctaveQ24);
    }
    return uint32_t(samples);
}

// Sets voice v to note n, gliding from `from` when glide is on.
void set_pitch(Voice& v, const uint8_t* patch, int32_t note, int32_t from, bool glide) {
    int32_t target = note << 24;
    v.target_q24 = target;
    v.glide_rate = 0;
    v.glide_progress = NO_GLIDE;
    bool gliding = false;
    if (glide && patch_u16(patch, GLIDE) != 0 && from != target) {
        uint32_t samples = glide_samples(patch, from, target);
        if (samples != 0) {
            // Progress runs over the whole 32-bit range, so the rate is 2^32 divided by the
            // length. A glide of one sample would give 2^32 itself, which does not fit, hence the
            // cap.
            uint64_t rate = (uint64_t(1) << 32) / samples;
            v.glide_rate = rate > 0xffffffffu ? 0xffffffffu : uint32_t(rate);
            v.glide_progress = 0;
            v.glide_offset_q24 = from - target;
            gliding = true;
        }
    }
    // Without a glide the pitch jumps to the target; with one it stays at the start until
    // voices_advance_glides moves it.
    v.pitch_q24 = gliding ? from : target;
    v.note = note;
    v.gain_q30 = VOICE_GAIN_Q30;
    v.mpe_pos[0] = v.mpe_pos[1] = 0;
}

// The counter is raised first, so ages start at 1 and a larger age is a later start. Stealing
// looks for the smallest age, glide sources and newest_sounding for the largest.
void new_age(VoiceEngine& e, Voice& v) { v.age = ++e.age_counter; }

bool any_gated(const VoiceEngine& e) {
    for (const Voice& v : e.voices)
        if (v.gate) return true;
    return false;
}

// ENV2 and ENV3 are shared by all voices, so they may only be released once the last gate has
// closed.
void release_globals_if_no_key(VoiceEngine& e) {
    if (any_gated(e)) return;
    env_release(e.env2);
    env_release(e.env3);
}

void trigger_globals(VoiceEngine& e) {
    env_trigger(e.env2, true);
    env_trigger(e.env3, true);
}

// Starts (or restarts) voice v on note n: steps 5 to 7 of a note-on.
void start_voice(VoiceEngine& e, const uint8_t* patch, int32_t index, int32_t note, int32_t from, bool glide) {
    Voice& v = e.voices[index];
    // Read before env_trigger changes the envelope: the restart flag, the oscillator start and the
    // trigger below all need to know whether the voice was sounding before this note.
    bool sounding = voice_sounding(v);
    if (sounding) v.restarted = true;
    set_pitch(v, patch, note, from, glide);
    v.channel = e.channel;
    // The voice itself is left out, so the oscillators are given the latest other sounding voice,
    // or null when this one is alone.
    const Voice* newest = newest_sounding(e.voices, &v);
    const NoteStartMods mods = modulation_note_start(patch, v.env1, e.env2, e.env3);
    modulation_set_cutoff_random(osc_note_start(v.osc, patch, !sounding, e.streams, newest ? &newest->osc : nullptr,
                                                mods.phases_modulated ? mods.phase_knobs : nullptr));
    v.gate = true;
    new_age(e, v);
    env_trigger(v.env1, sounding);
    trigger_globals(e);
    modulation_note_reset(patch);
}

void remember_note(VoiceEngine& e, int32_t note, int32_t pitch) {
    e.last_note = note;
    e.last_pitch_q24 = pitch;
    e.note_played = true;
}

// Picks in this order: a usable voice already sounding the same note, a silent one, the oldest one
// in release, the oldest gated one, and voice 0 if none fits. stolen_gated is set only when a held
// note loses its voice, not when the same note is struck again.
int32_t choose_poly_voice(VoiceEngine& e, int32_t note, bool* stolen_gated) {
    *stolen_gated = false;
    for (int32_t i = 0; i < e.usable; ++i)
        if (voice_sounding(e.voices[i]) && e.voices[i].note == note) return i;
    int32_t busy = 0;
    // The count covers all eight voices, so those beyond the usable range that still ring out
    // after a patch change use up the limit too.
    for (const Voice& v : e.voices) busy += voice_sounding(v) || v.gate;
    if (busy < e.usable)
        for (int32_t i = 0; i < e.usable; ++i)
            if (!voice_sounding(e.voices[i])) return i;
    int32_t best = -1;
    // Released voices go before held ones whatever their age: with a gated voice of age 3 and
    // released ones of ages 5 and 7, the one of age 5 is taken.
    for (int32_t pass = 0; pass < 2 && best < 0; ++pass) {
        for (int32_t i = 0; i < e.usable; ++i) {
            const Voice& v = e.voices[i];
            bool candidate = pass == 0 ? voice_sounding(v) && !v.gate : v.gate;
            if (candidate && (best < 0 || v.age < e.voices[best].age)) best = i;
        }
    }
    *stolen_gated = best >= 0 && e.voices[best].gate;
    return best < 0 ? 0 : best;
}

void poly_note_on(VoiceEngine& e, const uint8_t* patch, int32_t note) {
    // The glide source and its pitch are read before a voice is chosen and started, because the
    // source may be the very voice that gets stolen. A held note is enough for a glide;
    // GLIDE_ALWAYS adds one from the last pitch when no key is down.
    const Voice* source = nullptr;
    for (const Voice& v : e.voices)
        if (v.gate && (!source || v.age > source->age)) source = &v;
    bool glide = source || (patch_u8(patch, GLIDE_ALWAYS) && e.note_played);
    int32_t from = source ? source->pitch_q24 : e.last_pitch_q24;
    bool stolen_gated = false;
    int32_t index = choose_poly_voice(e, note, &stolen_gated);
    Voice& v = e.voices[index];
    // A legato steal only moves the pitch, from where the stolen voice stands; its envelopes and
    // oscillators run on.
    if (patch_u8(patch, LEGATO) && stolen_gated) {
        set_pitch(v, patch, note, v.pitch_q24, true);
        new_age(e, v);
    } else {
        start_voice(e, patch, index, note, from, glide);
    }
    remember_note(e, note, v.pitch_q24);
}

// Closes the gap in place and keeps the oldest-first order; a note not in the stack changes
// nothing.
void stack_remove(VoiceEngine& e, int32_t note) {
    int32_t k = 0;
    for (int32_t i = 0; i < e.mono_count; ++i)
        if (e.mono_stack[i] != note) e.mono_stack[k++] = e.mono_stack[i];
    e.mono_count = k;
}

void mono_note_on(VoiceEngine& e, const uint8_t* patch, int32_t note) {
    // Taking the note out first keeps each note in the stack once, moves a repeated one to the top
    // and makes had_other mean a different key.
    stack_remove(e, note);
    bool had_other = e.mono_count > 0;
    // A full stack gives up its oldest note, so the push below stays within the array.
    if (e.mono_count == MONO_STACK) stack_remove(e, e.mono_stack[0]);
    e.mono_stack[e.mono_count++] = uint8_t(note);
    Voice& v = e.voices[0];
    bool glide = (e.mono_count >= 2 && v.gate) || (patch_u8(patch, GLIDE_ALWAYS) && e.note_played);
    int32_t from = voice_sounding(v) ? v.pitch_q24 : e.last_pitch_q24;
    e.last_note = note;
    e.note_played = true;
    if (patch_u8(patch, LEGATO) && had_other && v.gate) set_pitch(v, patch, note, from, glide);
    else start_voice(e, patch, 0, note, from, glide);
    e.last_pitch_q24 = v.pitch_q24;
}

// Releasing a key that is not the sounding one only takes it off the stack. With 60 and then 64
// held, releasing 64 takes the voice back to 60, while releasing 60 leaves 64 sounding.
void mono_note_off(VoiceEngine& e, const uint8_t* patch, int32_t note) {
    stack_remove(e, note);
    Voice& v = e.voices[0];
    if (!v.gate || v.note != note) return;
    if (e.mono_count > 0) {
        int32_t next = e.mono_stack[e.mono_count - 1];
        set_pitch(v, patch, next, v.pitch_q24, true);
        e.last_note = next;
        // Going back to an earlier key retriggers the envelopes unless LEGATO is set; the
        // oscillators are not restarted in either case.
        if (!patch_u8(patch, LEGATO)) {
            env_trigger(v.env1, true);
            trigger_globals(e);
        }
        return;
    }
    v.gate = false;
    env_release(v.env1);
    env_release(e.env2);
    env_release(e.env3);
}

void release_gated_voice(Voice& v) {
    if (!v.gate) return;
    v.gate = false;
    env_release(v.env1);
}

}  // namespace

VoiceEngine& voice_engine() { return g_engine; }

void voice_engine_reset() {
    fill_bytes(reinterpret_cast<uint8_t*>(&g_engine), 0, int32_t(sizeof g_engine));
    osc_streams_init(g_engine.streams);
    voices_reset(g_engine);
}

void voices_reset(VoiceEngine& e) {
    for (Voice& v : e.voices) {
        fill_bytes(reinterpret_cast<uint8_t*>(&v), 0, int32_t(sizeof v));
        osc_voice_reset(v.osc);
        // Note 0 is a real note, so no note has to be -1.
        v.note = -1;
        v.glide_progress = NO_GLIDE;
        v.gain_q30 = VOICE_GAIN_Q30;
    }
    for (uint32_t& w : e.held) w = 0;
    for (uint32_t& w : e.gated) w = 0;
    e.mono_count = 0;
}

void voices_apply_patch(VoiceEngine& e, const uint8_t* patch) {
    for (Voice& v : e.voices) env_setup_from_patch(v.env1, patch, param_offset(E1_ATTACK));
    env_setup_from_patch(e.env2, patch, param_offset(E2_ATTACK));
    env_setup_from_patch(e.env3, patch, param_offset(E3_ATTACK));
    const MatrixSetup& m = modulation_setup();
    const bool level_modulated[2] = {dest_targeted(m, DEST_A_LEVEL), dest_targeted(m, DEST_B_LEVEL)};
    const bool pan_modulated[2] = {dest_targeted(m, DEST_A_PAN), dest_targeted(m, DEST_B_PAN)};
    for (int32_t osc = 0; osc < 2; ++osc) unison_setup(e.unison[osc], patch, osc, level_modulated[osc], pan_modulated[osc]);
    osc_streams_patch_applied(e.streams, patch);
    // The unison counts share a budget of 16: A with 3 and B with 2 make 5, which leaves 16 / 5 =
    // 3 voices. A total of 1 is held to 8. An oscillator at level 0 counts only if the matrix can
    // raise it.
    int32_t total = 0;
    if (patch_u16(patch, A_LEVEL) != 0 || level_modulated[0]) total += patch_i8(patch, A_UNISON) < 1 ? 1 : patch_i8(patch, A_UNISON);
    if (patch_u16(patch, B_LEVEL) != 0 || level_modulated[1]) total += patch_i8(patch, B_UNISON) < 1 ? 1 : patch_i8(patch, B_UNISON);
    int32_t usable = total == 0 ? VOICE_COUNT : clamp_i32(16 / total, 1, VOICE_COUNT);
    if (patch_u8(patch, MONO)) usable = 1;
    e.usable = usable;
    bool released = false;
    // Voices the new count leaves out are released rather than cut. ENV2 and ENV3 follow only if
    // one of them was held and no gate is left.
    for (int32_t i = usable; i < VOICE_COUNT; ++i) {
        released = released || e.voices[i].gate;
        release_gated_voice(e.voices[i]);
    }
    if (released) release_globals_if_no_key(e);
}

void voices_note_on(VoiceEngine& e, const uint8_t* patch, int32_t note) {
    // The unsigned compare turns away negative notes as well as those above 127.
    if (uint32_t(note) > 127u) return;
    modulation_note_on(note, e.velocity);
    if (patch_u8(patch, MONO)) mono_note_on(e, patch, note);
    else poly_note_on(e, patch, note);
}

void voices_note_off(VoiceEngine& e, const uint8_t* patch, int32_t note) {
    if (uint32_t(note) > 127u) return;
    if (patch_u8(patch, MONO)) return mono_note_off(e, patch, note);
    for (Voice& v : e.voices)
        if (v.gate && v.note == note) release_gated_voice(v);
    release_globals_if_no_key(e);
}

void voices_all_notes_off(VoiceEngine& e, const uint8_t* patch, bool fast, Arp* arp) {
    for (int32_t note = 0; note < 128; ++note) {
        if (!is_held(e.held, note)) continue;
        if (arp) arp_note_off(*arp, note);
        else voices_note_off(e, patch, note);
    }
    for (uint32_t& w : e.held) w = 0;
    e.mono_count = 0;
    // This reaches notes that no held key stands for, such as those the arpeggiator started. The
    // fast release also applies to voices already in release.
    for (Voice& v : e.voices) {
        release_gated_voice(v);
        if (fast) env_fast_release(v.env1, 64);
    }
    env_release(e.env2);
    env_release(e.env3);
}

void voices_take_queue(VoiceEngine& e, NoteQueue& q, const uint8_t* patch, Arp* arp) {
    NoteEvent ev;
    while (note_queue_pop(q, &ev)) {
        // Only a note-on sets these, so a note-off leaves the velocity and channel of the last
        // start in force.
        if (ev.on) {
            e.velocity = ev.velocity;
            e.channel = ev.channel;
        }
        if (ev.note == NOTE_ALL_OFF || ev.note == NOTE_ALL_OFF_FAST) {
            voices_all_notes_off(e, patch, ev.note == NOTE_ALL_OFF_FAST, arp);
            continue;
        }
        if (ev.note > 127) continue;
        // Held keys are kept whether the arpeggiator or the voices get the note, since
        // voices_all_notes_off and voices_key_held rely on them.
        set_held(e.held, ev.note, ev.on != 0);
        if (arp && ev.on) arp_note_on(*arp, ev.note);
        else if (arp) arp_note_off(*arp, ev.note);
        else if (ev.on) voices_note_on(e, patch, ev.note);
        else voices_note_off(e, patch, ev.note);
    }
}

bool voices_key_held(const VoiceEngine& e, int32_t note) { return uint32_t(note) < 128u && is_held(e.held, note); }

void voices_advance_glides(VoiceEngine& e, int32_t frames) {
    for (Voice& v : e.voices) {
        if (v.glide_progress == NO_GLIDE || v.glide_rate == 0) continue;
        // The pitch is taken at the progress before this step: halfway through a glide from an
        // octave below, it is 6 semitones under the target. The last step sets the target exactly,
        // without a rounding remainder.
        v.pitch_q24 = v.target_q24 + int32_t(int64_t(v.glide_offset_q24) * (0xffffffffu - v.glide_progress) >> 32);
        uint64_t next = uint64_t(v.glide_progress) + uint64_t(frames) * v.glide_rate;
        if (next >= 0xffffffffu) {
            v.glide_progress = NO_GLIDE;
            v.glide_rate = 0;
            v.pitch_q24 = v.target_q24;
        } else {
            v.glide_progress = uint32_t(next);
        }
    }
}

void voices_update_gated(VoiceEngine& e) {
    for (uint32_t& w : e.gated) w = 0;
    for (const Voice& v : e.voices)
        if (v.gate && v.note >= 0) set_held(e.gated, v.note, true);
}
