// The arpeggiator between the note queue and the voices: its events played on the voices, the
// held keys handed over when it is switched on or off, and its steps through a block.
#include "arp_play.h"

#include "fixed.h"

// Keeps voices and arpeggiator in agreement about which notes sound. Events are applied in two
// passes, note-offs first, so a note that ends and restarts in one tick is released before it is
// played again. arp_play_block ticks the arpeggiator at sub-block starts and cuts the rendering
// only where events occur.
void arp_play_events(VoiceEngine& e, const uint8_t* patch, const ArpEvents& events) {
    for (int32_t i = 0; i < events.count; ++i)
        if (!events.list[i].on) voices_note_off(e, patch, events.list[i].note);
    for (int32_t i = 0; i < events.count; ++i)
        if (events.list[i].on) voices_note_on(e, patch, events.list[i].note);
}

void arp_play_apply_patch(Arp& a, VoiceEngine& e, const uint8_t* patch) {
    const bool was_on = arp_active(a);
    arp_setup(a, patch);
    const bool on = arp_active(a);
    if (on == was_on) return;
    if (!on) {
        ArpEvents stopped;
        stopped.count = 0;
        arp_flush(a, stopped);
        arp_play_events(e, patch, stopped);
    }
    // Keys still down change owner: switching on releases their voices and feeds the arpeggiator,
    // switching off plays them directly.
    for (int32_t note = 0; note < 128; ++note) {
        if (!voices_key_held(e, note)) continue;
        if (on) {
            voices_note_off(e, patch, note);
            arp_note_on(a, note);
        } else {
            voices_note_on(e, patch, note);
        }
    }
}

// The note-offs are discarded, so this clears the arpeggiator without telling the voices.
void arp_play_reset(Arp& a) {
    ArpEvents dropped;
    dropped.count = 0;
    arp_flush(a, dropped);
}

void arp_play_block(Arp& a, VoiceEngine& e, const uint8_t* patch, int32_t n, RenderPiece render) {
    if (!arp_active(a)) {
        render(patch, 0, n);
        arp_advance(a, n);
        return;
    }
    int32_t done = 0;
    for (int32_t start = 0; start < n; start += SUB_BLOCK) {
        if (arp_has_work(a)) {
            ArpEvents events;
            events.count = 0;
            arp_tick(a, events);
            if (events.count > 0) {
                // Samples before this point must be rendered before the events change the voices;
                // at start 0 there are none.
                if (start > done) render(patch, done, start - done);
                done = start;
                arp_play_events(e, patch, events);
            }
        }
        arp_advance(a, n - start < SUB_BLOCK ? n - start : SUB_BLOCK);
    }
    render(patch, done, n - done);
}
