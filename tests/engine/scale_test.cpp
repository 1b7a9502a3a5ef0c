// Scale correction and masking of played notes over keys, scales and the three out-of-key modes.
#include <string>
#include <vector>

#include "arp/scales.h"
#include "engine_fixture.h"
#include "synth/edit_state.h"

namespace {

// Positions in the scale list; 50 is the last valid one, so the tests use 51 as a scale that does
// not exist.
constexpr int kMajor = 0, kHirajoshi = 26, kWholeDim = 39, kChromatic = 50;

// The in-scale semitones above the key as written in the scale list.
uint32_t semitones(const std::vector<int>& list) {
    uint32_t m = 0;
    for (int s : list) m |= 1u << s;
    return m;
}

// Turns offsets from the key into pitch classes. Keys count from 1, so key 1 shifts nothing, and
// in key 3 semitone 11 wraps round to bit (11 + 3 - 1) % 12 = 1.
uint32_t rotate_to_key(uint32_t semitone_mask, int key) {
    uint32_t m = 0;
    for (int s = 0; s < 12; ++s)
        if (semitone_mask >> s & 1) m |= 1u << ((s + key - 1) % 12);
    return m;
}

TEST(Scales, MasksHoldTheListedSemitonesFromTheKey) {
    const struct {
        int scale;
        std::vector<int> in;
    } cases[] = {{kMajor, {0, 2, 4, 5, 7, 9, 11}},   {1, {0, 2, 3, 5, 7, 9, 10}},  {kHirajoshi, {0, 2, 3, 7, 8}},
                 {22, {0, 1, 5, 6, 10}},             {kWholeDim, {0, 2, 3, 5, 6, 8, 9, 11}},
                 {48, {0, 2, 3, 4, 6, 7, 8, 9, 11}}, {49, {0, 2, 3, 4, 5, 7, 9, 10, 11}},
                 {kChromatic, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}};
    for (const auto& c : cases)
        for (int key = 1; key <= 12; ++key)
            EXPECT_EQ(scale_mask(key, c.scale), rotate_to_key(semitones(c.in), key)) << "scale " << c.scale << " key " << key;
    for (int scale = 0; scale < SCALE_COUNT; ++scale) {
        const uint32_t m = scale_mask(1, scale);
        EXPECT_TRUE(m & 1) << "the key is in every scale: " << scale;
        EXPECT_GE(__builtin_popcount(m), 5) << scale;
    }
    // Without a usable key or scale all twelve bits are set, which makes correction leave every
    // note alone.
    EXPECT_EQ(scale_mask(0, kMajor), 0xfffu) << "key --";
    EXPECT_EQ(scale_mask(13, kMajor), 0xfffu) << "key MASTER";
    EXPECT_EQ(scale_mask(1, 51), 0xfffu) << "no scale 51";
}

TEST(Scales, CorrectionMovesDownToTheNearestNoteInTheScale) {
    // Note 0 in key 3 has no scale note at or below it and gives -1, which callers must treat as
    // silence. Notes outside 0 to 127 are first brought into range, so -5 gives 0 and 200 gives
    // 127.
    const struct {
        int note, key, scale, expected;
    } cases[] = {
        {61, 1, kMajor, 60}, {66, 1, kMajor, 65}, {60, 1, kMajor, 60}, {71, 1, kMajor, 71},
        {62, 3, kMajor, 62}, {60, 3, kMajor, 59}, {0, 3, kMajor, -1},  {1, 3, kMajor, 1},
        {66, 1, kHirajoshi, 63}, {125, 1, kHirajoshi, 123}, {-5, 1, kMajor, 0}, {200, 1, kMajor, 127},
        {61, 0, kMajor, 61}, {61, 13, kMajor, 61}, {61, 1, 51, 61}, {61, 1, -1, 61},
    };
    for (auto c : cases)
        EXPECT_EQ(scale_correct(c.note, c.key, c.scale), c.expected) << c.note << " key " << c.key << " scale " << c.scale;
}

TEST(Scales, EveryCorrectionLandsOnTheNearestScaleNoteAtOrBelow) {
    for (int key = 1; key <= 12; ++key)
        for (int scale = 0; scale < SCALE_COUNT; ++scale) {
            const uint32_t mask = scale_mask(key, scale);
            for (int note = 0; note < 128; ++note) {
                // A plain downward walk serves as the reference. It may end at -1, matching the
                // result for no note, and the test for that comes before the modulo so that the
                // mask is not shifted by a negative amount.
                int expected = note;
                while (expected >= 0 && !(mask >> (expected % 12) & 1)) --expected;
                ASSERT_EQ(scale_correct(note, key, scale), expected) << note << " key " << key << " scale " << scale;
            }
        }
}

class ScaleInput : public Engine {
public:
    static void scale(int key, int scale_index, int out_of_key) {
        sw_set_plain(SCALE_KEY, key * 100);
        sw_set_plain(SCALE, scale_index * 100);
        // Written straight into the settings as the bare mode number, not as a plain value times
        // 100 like the two above.
        edit().settings[param_offset(SCALE_OUT)] = out_of_key;
    }
    static bool gated(int note) {
        // A short render lets the engine take the queued note events before the gate bits are
        // read. Those are 32 notes to a word, so note 60 is bit 28 of word 1.
        sw_render(16);
        return sw_gated(note / 32) >> (note % 32) & 1;
    }
};

constexpr int kCorrect = 0, kMute = 1, kThru = 2;

TEST_F(ScaleInput, KeysPlayCorrectedMutedOrUnchanged) {
    // Keys 0 and 13 let note 61 through even in the mute and correct modes, as they select no
    // scale. In key 3, note 0 would be corrected to -1 and so stays silent.
    const struct {
        int out_of_key, key, played;
        int sounds;  // -1 nothing
    } cases[] = {{kCorrect, 1, 61, 60}, {kMute, 1, 61, -1}, {kThru, 1, 61, 61}, {kMute, 1, 62, 62},
                 {kCorrect, 13, 61, 61}, {kMute, 0, 61, 61}, {kCorrect, 3, 0, -1}};
    for (auto c : cases) {
        start_on_default_sound();
        scale(c.key, kMajor, c.out_of_key);
        sp_note_on(c.played, 100);
        std::vector<int> heard;
        sw_render(16);
        // All 128 notes are scanned, so an extra note sounding beside the expected one fails as
        // well.
        for (int n = 0; n < 128; ++n)
            if (sw_gated(n / 32) >> (n % 32) & 1) heard.push_back(n);
        EXPECT_EQ(heard, c.sounds < 0 ? std::vector<int>{} : std::vector<int>{c.sounds})
            << "mode " << c.out_of_key << " key " << c.key << " note " << c.played;
        sp_note_off(c.played);
        // The note-off names the played key, 61, although 60 may be what sounds, so the engine has
        // to remember what each key started.
        EXPECT_FALSE(gated(c.played)) << "its key's note-off releases what it played";
        if (c.sounds >= 0) EXPECT_FALSE(gated(c.sounds));
    }
}

TEST_F(ScaleInput, TwoKeysCorrectedToOneNoteHoldItUntilBothAreReleased) {
    scale(1, kMajor, kCorrect);
    sp_note_on(60, 100);
    // Key 61 is corrected to 60, which two keys now hold.
    sp_note_on(61, 100);
    EXPECT_TRUE(gated(60));
    sp_note_off(61);
    EXPECT_TRUE(gated(60)) << "key 60 still sounds note 60";
    sp_note_off(60);
    EXPECT_FALSE(gated(60));
}

TEST_F(ScaleInput, ANoteStruckAgainRetriggersAndOneReleaseEndsIt) {
    sp_note_on(60, 100);
    // Unlike two keys sharing a note, a repeated strike of one key does not add a second hold.
    sp_note_on(60, 100);
    EXPECT_TRUE(gated(60));
    sp_note_off(60);
    EXPECT_FALSE(gated(60)) << "the second strike released the first: one key, one note";
}

}  // namespace
