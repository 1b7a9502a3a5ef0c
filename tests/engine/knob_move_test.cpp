// Knobs moved while a note sounds: the levels and WT POS reach the voices mid-note and glide into
// their new values, so the output never jumps between two samples.
#include <cmath>
#include <vector>

#include "engine_fixture.h"
#include "synth/param_table.h"

namespace {

constexpr int kBlock = 128;

// A knob moved from one value to another, on a patch set up for it (knob values).
struct Move {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> setup;  // parameter, knob value
    int32_t param, from, to;
};

// The left channel of the next blocks.
std::vector<float> render_left(int blocks) {
    std::vector<float> out;
    for (int k = 0; k < blocks; ++k) {
        const float* b = sw_render(kBlock);
        for (int i = 0; i < kBlock; ++i) out.push_back(b[2 * i]);
    }
    return out;
}

double largest_step(const std::vector<float>& x, float before) {
    double m = 0;
    float last = before;
    for (float v : x) {
        m = std::fmax(m, std::fabs(double(v) - double(last)));
        last = v;
    }
    return m;
}

class KnobMove : public Engine {};

TEST_F(KnobMove, LevelsAndPositionGlideWithoutAJump) {
    const int32_t half = 32768, three_quarters = 49152;
    const std::vector<Move> moves = {
        {"A LEVEL 75 % to 50 %", {}, A_LEVEL, three_quarters, half},
        {"A LEVEL 50 % to 100 %", {}, A_LEVEL, half, 65535},
        {"B LEVEL 75 % to 50 %", {{A_LEVEL, 0}}, B_LEVEL, three_quarters, half},
        {"SUB LEVEL 100 % to 60 %", {{A_LEVEL, 0}}, SUB_LEVEL, 65535, 39321},
        // Slow noise (a new value every 16 samples, drawn between): smooth enough to show a jump.
        {"NOISE LEVEL 100 % to 60 %", {{A_LEVEL, 0}, {NOISE_PITCH, 24576}}, NOISE_LEVEL, 65535, 39321},
        // The first frames of the default table: a sine, then a triangle.
        {"WT POS from the sine to the triangle", {}, A_POS, 0, 8192},
    };
    for (const Move& m : moves)
        for (int lead : {6, 7, 9}) {  // blocks before the move: it lands at different phases
            SCOPED_TRACE(testing::Message() << m.name << ", moved after " << lead << " blocks");
            start_on_default_sound();
            for (auto [p, knob] : m.setup) sw_set_value(p, knob);
            sw_set_value(m.param, m.from);
            sw_publish();
            sw_note(60, 1);
            const std::vector<float> held = render_left(lead);
            const std::vector<float> steady_before(held.end() - 2 * kBlock, held.end());
            sw_set_value(m.param, m.to);
            sw_publish();
            const std::vector<float> moved = render_left(1);
            const std::vector<float> steady_after = render_left(2);
            const double steady = std::fmax(largest_step(steady_before, steady_before[0]),
                                            largest_step(steady_after, steady_after[0]));
            ASSERT_GT(steady, 1e-4) << "the note must sound";
            EXPECT_LT(largest_step(moved, held.back()), 2 * steady);
        }
}

}  // namespace
