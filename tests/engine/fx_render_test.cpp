// The rack in the render loop: a ping-pong delay on the voice sum, its echo times following
// the tempo, and the right channel it makes from a mono voice sum.
#include <cmath>

#include "engine/matrix_setup.h"
#include "engine/render.h"
#include "filterx/filter_common.h"
#include "fx/fx_pool.h"
#include "engine_fixture.h"
#include "matrix_test_support.h"
#include "synth/param_table.h"

namespace {

constexpr double kRate = 750000.0 / 17.0;

// RMS of each channel over [from, to) seconds of a rendered run.
struct Levels {
    double left, right;
};

Levels levels(const std::vector<float>& x, double from, double to) {
    double l = 0, r = 0;
    const size_t a = size_t(from * kRate), b = size_t(to * kRate);
    for (size_t i = a; i < b; ++i) {
        l += double(x[2 * i]) * x[2 * i];
        r += double(x[2 * i + 1]) * x[2 * i + 1];
    }
    return {std::sqrt(l / double(b - a)), std::sqrt(r / double(b - a))};
}

// A short note, then `seconds` of the engine's interleaved output.
std::vector<float> play(double seconds) {
    std::vector<float> out;
    sw_note(60, 1);
    for (int32_t f = 0; f < int32_t(seconds * kRate); f += 128) {
        if (f >= 2048 && f < 2048 + 128) sw_note(60, 0);
        const float* b = sw_render(128);
        out.insert(out.end(), b, b + 256);
    }
    return out;
}

// The default delay time is one beat: at 120 BPM the left echo comes after 0.5 s and the right
// one after 1 s; at 240 BPM after 0.25 s and 0.5 s. Between them the channels differ.
TEST_F(Engine, PingPongDelayFollowsTheTempo) {
    sw_set_plain(DELAY_MODE, 200);  // PING-PONG
    sw_set_value(DELAY_MIX, 65535);
    sw_set_value(DELAY_FEEDBACK, 0);
    sw_publish();
    const std::vector<float> fast = play(1.4);
    const Levels before = levels(fast, 0.3, 0.45), left_echo = levels(fast, 0.5, 0.6), right_echo = levels(fast, 1.0, 1.1);
    EXPECT_LT(before.left, 1e-4);
    EXPECT_GT(left_echo.left, 1e-3);
    EXPECT_LT(left_echo.right, left_echo.left / 100);
    EXPECT_GT(right_echo.right, 1e-3);
    EXPECT_LT(right_echo.left, right_echo.right / 100);

    sw_set_plain(TEMPO, 24000);
    for (int32_t i = 0; i < 400; ++i) sw_render(128);  // the first echoes die out
    const std::vector<float> quick = play(0.7);
    const Levels quick_left = levels(quick, 0.25, 0.35), quick_right = levels(quick, 0.5, 0.6);
    EXPECT_GT(quick_left.left, 1e-3);
    EXPECT_LT(quick_left.right, quick_left.left / 100);
    EXPECT_GT(quick_right.right, 1e-3);
    EXPECT_LT(quick_right.left, quick_right.right / 100);
}

// With the delay's MIX at 0 only the matrix can open it: a slot from MACRO 1 to "DLY MIX" makes
// the echo, and without the slot there is none.
TEST_F(Engine, ModulatedDelayMixReachesTheRack) {
    constexpr uint8_t kDestDelayMix = 40;
    for (const bool slot : {false, true}) {
        start_on_default_sound();
        sw_set_plain(DELAY_MODE, 100);  // NORMAL
        sw_set_value(DELAY_MIX, 0);
        sw_set_value(DELAY_FEEDBACK, 0);
        sw_set_value(MACRO1, 65535);
        matrix_test::edit_slots({slot ? matrix_test::Slot{SRC_MACRO1, kDestDelayMix, 32767} : matrix_test::Slot{}});
        sw_publish();
        const Levels echo = levels(play(0.7), 0.5, 0.6);
        if (slot) EXPECT_GT(echo.left, 1e-3);
        else EXPECT_LT(echo.left, 1e-5);
    }
}

// The live readout shows the rack's meters: the output peak of the last block while a note
// sounds, none after silence; no compressor level while none runs.
TEST_F(Engine, LiveReadoutShowsTheRackMeters) {
    sw_note(60, 1);
    for (int32_t i = 0; i < 20; ++i) sw_render(128);
    sw_live();
    EXPECT_GT(sw_live_fx(13), 1 << 16);
    for (int32_t band = 0; band < 3; ++band) EXPECT_EQ(sw_live_fx(band), -100 * 65536) << band;
    EXPECT_EQ(sw_live_fx(12), 0) << "no distortion runs";
    sw_note(60, 0);
    for (int32_t i = 0; i < 2000; ++i) sw_render(128);
    sw_live();
    EXPECT_EQ(sw_live_fx(13), 0);
}

}  // namespace

namespace {

bool overlap(const int16_t* a, int32_t na, const int16_t* b, int32_t nb) { return a < b + nb && b < a + na; }

// Both filters on comb types borrow the pool beside the reverb. Switching HALL on moves what is
// left: in that same block both filters hold new, separate parts after the reverb's lines, all
// clear, and no sample is lent to two users at once.
TEST_F(Engine, ReverbSwitchedOnMovesBothFiltersMemory) {
    sw_set_plain(FILTER_MODE, FT_COMB_FIRST * 100);
    sw_set_plain(FX_SLOT1, FX_FILTER * 100);
    sw_set_plain(FX_SLOT2, FX_REVERB * 100);
    sw_set_plain(FXF_MODE, (FT_COMB_FIRST + 1) * 100);
    sw_set_plain(REVERB_MODE, 0);
    sw_publish();
    sw_note(60, 1);
    for (int32_t i = 0; i < 20; ++i) sw_render(128);
    const RenderState& r = render_state();
    const ModelFilterState& voice = r.filter.model[0];
    const ModelFilterState* rack = r.rack.fx.filter.model;
    EXPECT_EQ(voice.memory, fx_pool);
    sw_set_plain(REVERB_MODE, 200);  // HALL
    sw_publish();
    sw_render(128);
    const int16_t* free_start = fx_pool + HALL_POOL_SAMPLES;
    for (const ModelFilterState* m : {&voice, &rack[0], &rack[1]}) {
        EXPECT_GE(m->memory, free_start);
        EXPECT_LE(m->memory + m->memory_length, fx_pool + FX_POOL_SAMPLES);
    }
    EXPECT_FALSE(overlap(voice.memory, voice.memory_length, rack[0].memory, rack[0].memory_length));
    EXPECT_FALSE(overlap(voice.memory, voice.memory_length, rack[1].memory, rack[1].memory_length));
    for (int32_t i = 0; i < voice.memory_length; ++i) EXPECT_EQ(voice.memory[i], 0) << i;
}

}  // namespace
