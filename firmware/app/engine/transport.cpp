// The transport clock (96 ticks to the beat) and the metronome click it strikes on each beat.
#include "transport.h"

#include "fixed.h"

namespace {

constexpr int32_t kClickLength = 3088;
constexpr int32_t kClickDecay = 0x3fc238be;  // 0.99623, Q30

// amplitude_q30 is a Q24 level at volume 1.0: 0x4ccccd is 0.3 of full scale, 0x333333 is 0.2. The
// smaller c_q29 rings higher.
struct Strike {
    int32_t c_q29, amplitude_q30, k_q30;
};
constexpr Strike kAccent = {0x3e4b054d, 0x4ccccd, 0x0e3a27fa};  // first beat of every four
constexpr Strike kBeat = {0x3f2b9dd5, 0x333333, 0x098b3ab4};

void strike(Click& c, uint32_t beat, int32_t volume_q30) {
    const Strike& s = beat % 4 == 0 ? kAccent : kBeat;
    int64_t amplitude = int64_t(s.amplitude_q30) * volume_q30 >> 30;
    c.y1 = int32_t(-(amplitude * s.k_q30 >> 30));
    c.y2 = 0;
    c.c_q29 = s.c_q29;
    c.r_q30 = kClickDecay;
    c.remaining = kClickLength;
}

int32_t click_step(Click& c) {
    if (c.remaining <= 0) return 0;
    --c.remaining;
    int32_t v = int32_t((int64_t(c.c_q29) * c.y1 >> 29) - (int64_t(c.r_q30) * c.y2 >> 30));
    c.y2 = c.y1;
    c.y1 = v;
    return v;
}

int32_t clamp_full_scale(int64_t v) { return v > ONE_Q24 ? ONE_Q24 : v < -ONE_Q24 ? -ONE_Q24 : int32_t(v); }

}  // namespace

void transport_reset(Transport& t) {
    t = Transport{};
    transport_set_tempo(t, 12000);
}

void transport_set_tempo(Transport& t, int32_t bpm_x100) {
    if (t.bpm_x100 == bpm_x100) return;
    t.bpm_x100 = bpm_x100;
    // 120 BPM gives 12000 * 0xcc00 / 144000000000 = 0.004352 ticks per sample, about 22059 samples
    // to the beat. A bpm_x100 above 82241 would overflow the shifted product.
    t.tick_rate_q32 = (uint64_t(bpm_x100) * 0xcc00u << 32) / 144000000000ull;
}

void transport_play(Transport& t, bool play) {
    t.running = play;
    if (!play) return;
    // The position restarts at once, so readers of the position see 0 before the next block.
    t.position_q32 = 0;
    ++t.relocation;
}

bool transport_take_relocation(Transport& t) {
    // Several starts since the last call are taken as one. The next beat becomes tick 0, so the
    // first clocked sample strikes beat 0, an accent.
    if (t.taken_relocation == t.relocation) return false;
    t.taken_relocation = t.relocation;
    t.position_q32 = 0;
    uint64_t ticks = t.position_q32 >> 32;
    uint64_t beats = (ticks + TICKS_PER_BEAT - 1) / TICKS_PER_BEAT;
    t.next_beat = beats * TICKS_PER_BEAT;
    t.beat_count = uint32_t(beats);
    return true;
}

void transport_render_click(Transport& t, int32_t* interleaved, int32_t n, int32_t volume_q30) {
    bool clocked = t.running && !t.external_clock;
    // A click still ringing when the transport stops is rendered to its end.
    if (!clocked && t.click.remaining <= 0) return;
    for (int32_t i = 0; i < n; ++i) {
        if (clocked) {
            t.position_q32 += t.tick_rate_q32;
            if ((t.position_q32 >> 32) >= t.next_beat) {
                t.next_beat += TICKS_PER_BEAT;
                // Beats count with the click disabled too, so enabling it later keeps the accent
                // on every fourth beat.
                uint32_t beat = t.beat_count++;
                if (t.click_enabled) strike(t.click, beat, volume_q30);
            }
        }
        int32_t v = click_step(t.click);
        if (v == 0) continue;
        interleaved[2 * i] = clamp_full_scale(int64_t(interleaved[2 * i]) + v);
        interleaved[2 * i + 1] = clamp_full_scale(int64_t(interleaved[2 * i + 1]) + v);
    }
}
