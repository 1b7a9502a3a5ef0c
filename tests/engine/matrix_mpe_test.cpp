// MPE per voice: notes take their channel's values, follow pressure and Y while held, and the MPE
// slots move each voice's wavetable position and gain by its own values.
#include "engine/matrix_mpe.h"

#include <gtest/gtest.h>

#include "bytes.h"
#include "matrix_test_support.h"

namespace {

using matrix_test::Slot;

// The tests call mpe_follow directly on a small set of channels and voices, with no engine
// running. Channel values are set first, start() marks voices as held, and each block() advances
// the following by one step on state that stays in the fixture. This constant is 1/127 in Q24
// rounded down, so 127 times it is 16777208, 8 short of 1 << 24.
constexpr int32_t kOf127 = 0x20408;

struct Fixture {
    MatrixSetup setup;
    int32_t src[MOD_SOURCE_VALUES] = {};
    MpeChannel channels[MIDI_CHANNELS] = {};
    Voice voices[VOICE_COUNT] = {};

    explicit Fixture(const std::vector<Slot>& slots) {
        const std::vector<uint8_t> image = matrix_test::patch_with(slots);
        matrix_setup(setup, image.data());
        // Every voice begins at the plain gain, so a voice that was never started can be checked
        // for being left untouched.
        for (Voice& v : voices) v.gain_q30 = VOICE_GAIN_Q30;
    }
    // Voice i starts on channel ch (held and sounding).
    void start(int32_t i, uint8_t ch) {
        voices[i].channel = ch;
        voices[i].gate = true;
        voices[i].env1.stage = ENV_SUSTAIN;
        voices[i].age = uint32_t(100 + i);
    }
    void block() { mpe_follow(setup, src, channels, voices); }
};

TEST(MatrixMpe, NotesTakeTheirChannelThenFollowAQuarterOfTheWayPerBlock) {
    Fixture f({});
    mpe_channel_set(f.channels, 3, MPE_PRESSURE, 100);
    mpe_channel_set(f.channels, 3, MPE_Y, 20);
    mpe_channel_set(f.channels, 3, MPE_BEND, 16383);
    mpe_channel_set(f.channels, 0, MPE_PRESSURE, 50);
    f.start(0, 3);
    f.start(1, 0);
    f.block();
    EXPECT_EQ(f.voices[0].mpe_pressure_q24, 100 * kOf127);
    EXPECT_EQ(f.voices[0].mpe_y_q24, 20 * kOf127);
    // The bend is stored around its centre: 16383 - 8192 = 8191.
    EXPECT_EQ(f.voices[0].mpe_bend, 8191);
    EXPECT_EQ(f.voices[1].mpe_pressure_q24, 50 * kOf127) << "a new note takes its channel's values";
    mpe_channel_set(f.channels, 3, MPE_PRESSURE, 0);
    mpe_channel_set(f.channels, 0, MPE_PRESSURE, 0);
    int32_t expected = 100 * kOf127;
    for (int b = 0; b < 3; ++b) {
        f.block();
        // Each block closes a quarter of the gap to the new pressure 0: 13210400, then 9907800,
        // then 7430850. The tolerance of 1 below allows for rounding.
        expected -= expected >> 2;
        EXPECT_NEAR(f.voices[0].mpe_pressure_q24, expected, 1) << "block " << b;
    }
    EXPECT_EQ(f.voices[1].mpe_pressure_q24, 50 * kOf127) << "a note on channel 0 keeps what it took";
    f.voices[0].gate = false;
    // The pressure is still well above the channel's 0 here, so a voice that went on following
    // would visibly move.
    const int32_t released = f.voices[0].mpe_pressure_q24;
    f.block();
    EXPECT_EQ(f.voices[0].mpe_pressure_q24, released) << "a released note stops following";
}

TEST(MatrixMpe, MpeSlotsMoveEachVoiceByItsOwnValues) {
    Fixture f({{SRC_MPE_Y, DEST_A_POS, 16384}, {SRC_MPE_Z, DEST_AMP, 32767, true}, {SRC_MPE_Y, DEST_B_POS, -8192}});
    mpe_channel_set(f.channels, 1, MPE_Y, 127);
    mpe_channel_set(f.channels, 1, MPE_PRESSURE, 127);
    mpe_channel_set(f.channels, 2, MPE_Y, 0);
    mpe_channel_set(f.channels, 2, MPE_PRESSURE, 0);
    f.start(0, 1);
    f.start(1, 2);
    f.block();
    const int32_t y_full = 127 * kOf127;
    EXPECT_EQ(f.voices[0].mpe_pos[0], int32_t((16384LL * y_full) >> 23));
    // The shift rounds down, so the two amounts land at 32767 and -16384.
    EXPECT_EQ(f.voices[0].mpe_pos[1], int32_t((-8192LL * y_full) >> 23));
    EXPECT_EQ(f.voices[1].mpe_pos[0], 0);
    EXPECT_NEAR(double(f.voices[0].gain_q30) / VOICE_GAIN_Q30, 2.0, 1e-3) << "full pressure, AMP bipolar +100 %";
    // An upper bound instead of 0, since the bipolar amount 32767 is just short of a full -100 %.
    EXPECT_LT(f.voices[1].gain_q30, VOICE_GAIN_Q30 / 10000) << "no pressure: nearly silent";
    EXPECT_EQ(f.voices[2].gain_q30, VOICE_GAIN_Q30) << "a silent voice is left alone";
}

}  // namespace
