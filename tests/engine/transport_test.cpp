// The transport clock and the metronome click.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render.h"
#include "engine/transport.h"
#include "engine_fixture.h"
#include "synth/param_table.h"

namespace {

// Interleaved stereo block of silence, n frames.
std::vector<int32_t> silence(int32_t n) { return std::vector<int32_t>(2 * size_t(n), 0); }

TEST(Transport, TickRateFollowsTheTempo) {
    Transport t;
    transport_reset(t);
    // At 192 ticks per second, one frame advances 192 x 17 / 750000 = 0.004352 tick, which times
    // 2^32 and truncated is 18691697, the value here.
    EXPECT_EQ(t.tick_rate_q32, 0x11d3671u);  // 96 ticks per beat at 120 BPM and 44117.647 Hz
    // Tempo is set in hundredths of a BPM, so 6000 is 60 BPM and must halve the rate; the
    // tolerance of 1 covers the rounding of an odd value.
    transport_set_tempo(t, 6000);
    EXPECT_NEAR(double(t.tick_rate_q32), 0x11d3671 / 2.0, 1.0);
}

// Frames at which a click starts over `frames` of running transport.
std::vector<int32_t> click_starts(Transport& t, int32_t frames) {
    std::vector<int32_t> starts;
    // Starting from the current count keeps a click that is already sounding from being reported
    // as a new one.
    int32_t previous_remaining = t.click.remaining;
    for (int32_t i = 0; i < frames; ++i) {
        auto block = silence(1);
        // Rendering one frame at a time gives exact start positions: the remaining count falls
        // during a click and can only rise when a new one begins.
        transport_render_click(t, block.data(), 1, 1 << 30);
        if (t.click.remaining > previous_remaining) starts.push_back(i);
        previous_remaining = t.click.remaining;
    }
    return starts;
}

TEST(Transport, ClicksOnEveryBeatAccentingTheFirstOfFour) {
    Transport t;
    transport_reset(t);
    t.click_enabled = true;
    transport_play(t, true);
    ASSERT_TRUE(transport_take_relocation(t));
    // The relocation is reported once per start; taking it clears it.
    EXPECT_FALSE(transport_take_relocation(t));
    const int32_t beat = 22059;  // 0.5 s at 120 BPM
    // Stopping 100 frames short of the fifth beat leaves the starts at beats 0 to 4, five in all,
    // even if rounding moves a click by a frame.
    std::vector<int32_t> starts = click_starts(t, 5 * beat - 100);
    ASSERT_EQ(starts.size(), 5u);
    for (size_t k = 1; k < starts.size(); ++k) EXPECT_NEAR(starts[k] - starts[k - 1], beat, 1) << k;
    EXPECT_EQ(t.beat_count, 5u);
}

TEST(Transport, ClickIsBoundedDecaysAndStopsWithTheTransport) {
    Transport t;
    transport_reset(t);
    t.click_enabled = true;
    transport_play(t, true);
    transport_take_relocation(t);
    auto block = silence(128);
    int32_t peak_first = 0;
    // 25 blocks outlast the first click but end well before the second beat at frame 22059, so the
    // remaining count can reach 0 and stay there.
    for (int32_t b = 0; b < 25; ++b) {  // 3200 samples
        block.assign(block.size(), 0);
        transport_render_click(t, block.data(), 128, 1 << 30);
        for (int32_t s : block) {
            ASSERT_LE(std::abs(s), 1 << 24);
            if (b == 0) peak_first = std::max(peak_first, std::abs(s));
        }
    }
    EXPECT_GT(peak_first, 1 << 19) << "the accent is clearly audible";
    EXPECT_EQ(t.click.remaining, 0) << "a click lasts 3088 samples";
    transport_play(t, false);
    // 30000 frames is longer than a beat, so a transport that still ran would click at least once
    // here.
    std::vector<int32_t> after = click_starts(t, 30000);
    EXPECT_TRUE(after.empty());
}

}  // namespace

// The engine's transport runs at the tempo set through TEMPO: one second at 60 BPM is 96 ticks,
// at 150 BPM 240.
class TransportInEngine : public Engine {};

TEST_F(TransportInEngine, RunsAtTheTempoOfTheTempoParameter) {
    for (const int32_t bpm : {60, 120, 150}) {
        start_on_default_sound();
        sw_set_plain(TEMPO, bpm * 100);
        sw_transport(1);
        // The loop renders whole blocks, 345 x 128 = 44160 frames, slightly over a second; the
        // expected count is scaled by that length, and the tolerance of one tick covers the
        // dropped fraction.
        for (int32_t frames = 0; frames < 44118; frames += 128) sw_render(128);
        const uint64_t ticks = render_state().transport.position_q32 >> 32;
        EXPECT_NEAR(double(ticks), 96.0 * bpm / 60.0 * (44160.0 / (750000.0 / 17.0)), 1.0) << bpm << " BPM";
    }
}
