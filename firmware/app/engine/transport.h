// The transport clock (96 ticks to the beat) and the metronome click it strikes on each beat.
#pragma once

#include <stdint.h>

constexpr uint32_t TICKS_PER_BEAT = 96;

struct Click {
    int32_t y1, y2;       // resonator states
    int32_t remaining;    // samples left of the click
    int32_t c_q29, r_q30; // frequency and decay coefficients
};

struct Transport {
    bool running;
    bool external_clock;
    bool click_enabled;
    uint64_t position_q32;      // ticks in the top 32 bits, fraction below
    int32_t bpm_x100;           // the tempo the tick rate was computed for
    uint64_t tick_rate_q32;     // ticks per sample, Q32
    uint64_t next_beat;         // tick of the next beat boundary
    uint32_t beat_count;
    uint32_t relocation;        // advanced when the transport starts
    uint32_t taken_relocation;  // the last relocation the render side took
    Click click;
};

void transport_reset(Transport& t);
// Computes the tick rate for a tempo (BPM x 100) when it differs from the one in force.
void transport_set_tempo(Transport& t, int32_t bpm_x100);
// Starts (the position back to 0 at once, a new relocation) or stops the transport.
void transport_play(Transport& t, bool play);
// The render side takes a new relocation: the next beat boundary is the position rounded up to a
// whole beat. Returns true when a relocation was taken.
bool transport_take_relocation(Transport& t);
// Advances the clock over n samples while it runs on its own clock and adds the click (Q24) to
// the interleaved block, each sample clamped to full scale; volume_q30 scales the click.
void transport_render_click(Transport& t, int32_t* interleaved, int32_t n, int32_t volume_q30);
