// A note's first samples: with no attack, a note sounds from its first sample whatever its hold.
#include <cmath>

#include "engine_fixture.h"
#include "synth/param_table.h"

namespace {

class NoteOnset : public Engine {
public:
    // One note on the default sound with ENV1 at attack 0 and the given hold, decay and sustain;
    // the left channel of its first frames.
    static std::vector<float> first_frames(int32_t hold, int32_t decay, int32_t sustain, int32_t frames) {
        start_on_default_sound();
        sw_set_value(E1_ATTACK, 0);
        sw_set_value(E1_HOLD, hold);
        sw_set_value(E1_DECAY, decay);
        sw_set_value(E1_SUSTAIN, sustain);
        sw_publish();
        sw_note(60, 1);
        std::vector<float> out;
        while (int32_t(out.size()) < frames) {
            const float* b = sw_render(16);
            for (int i = 0; i < 16; ++i) out.push_back(b[2 * i]);
        }
        return out;
    }
    static float peak(const std::vector<float>& x, size_t from, size_t to) {
        float p = 0;
        for (size_t i = from; i < to; ++i) p = std::fmax(p, std::fabs(x[i]));
        return p;
    }
};

const int32_t kHolds[] = {0, 0x1000, 0x2000, 0x4000, 0x8000};

TEST_F(NoteOnset, AtFullSustainTheHoldDoesNotChangeTheStart) {
    // At sustain 1.0 the level is 1.0 from the first sample on, hold or no hold.
    const std::vector<float> no_hold = first_frames(0, 0x8000, 0xffff, 16384);
    for (int32_t hold : kHolds) {
        SCOPED_TRACE(hold);
        EXPECT_GT(peak(no_hold, 0, 16), 0.005f);
        const std::vector<float> held = first_frames(hold, 0x8000, 0xffff, 16384);
        for (size_t i = 0; i < held.size(); ++i) ASSERT_EQ(held[i], no_hold[i]) << i;
    }
}

TEST_F(NoteOnset, BelowFullSustainAHeldNoteStartsAsAnUnheldOne) {
    // Over its first two sub-blocks an unheld note decays by about one per cent: a held note
    // must sound the same there, not start a sub-block late.
    for (int32_t sustain : {0x4000, 0xc000}) {
        const std::vector<float> no_hold = first_frames(0, 0x5000, sustain, 32);
        for (int32_t hold : kHolds) {
            SCOPED_TRACE(testing::Message() << "hold " << hold << " sustain " << sustain);
            const std::vector<float> held = first_frames(hold, 0x5000, sustain, 32);
            EXPECT_GT(peak(held, 0, 16), 0.5f * peak(held, 16, 32));
            for (size_t i = 0; i < held.size(); ++i)
                ASSERT_NEAR(held[i], no_hold[i], 0.05f * peak(no_hold, 0, 32)) << i;
        }
    }
}

}  // namespace
