// The pictures: an LFO's shape, a chaos attractor's path and an oscillator's cycle, and the
// indexes that name no LFO, chaos source or oscillator.
#include <set>
#include <vector>

#include "engine/live_chaos.h"
#include "engine/modulation.h"
#include "engine_fixture.h"
#include "lfo/chaos.h"
#include "lfo/lfo.h"
#include "lfo/stock_shapes.h"
#include "osc/WarpOscillator.h"
#include "osc/warp.h"
#include "synth/edit_state.h"
#include "synth/param_table.h"
#include "wavetable/table_store.h"

namespace {

// The sw_ picture calls hand back buffers that later calls draw over, so the helpers copy a result
// at once and the tests compare copies. Expected pictures come from calling the engine's own
// shape, chaos and oscillator code directly.
class Pictures : public Engine {
public:
    // Turns a choice index into the knob value that selects it, with the last choice at 65535.
    // With five steps, choice 1 becomes 65535 / 4 = 16383. The parameter must have at least two
    // steps.
    static void set_choice(int32_t p, int32_t i) { sw_set_value(p, i * 65535 / (sw_steps(p) - 1)); }
    static std::vector<uint16_t> wave(int32_t k, int32_t n) {
        const uint16_t* w = sw_lfo_wave(k, n);
        return std::vector<uint16_t>(w, w + n);
    }
    // LFO k's shape by the LFO's own evaluation, as the picture's points.
    static std::vector<uint16_t> shape_points(int32_t k, int32_t n) {
        // Reads the edited patch, so a knob shows in the picture without a publish.
        const LfoParams p = lfo_params_from_patch(edit().image, k);
        std::vector<uint16_t> out;
        for (int32_t i = 0; i < n; ++i) {
            // Point i lies at i / n of the cycle, shifted in 64 bits because i x 2^32 does not fit
            // in 32. The phase knob is not added. The Q24 result is cut to 16 bits, where 1.0
            // becomes 65536 and has to be held at 65535.
            const int32_t v = lfo_shape_q24(p, uint32_t((uint64_t(i) << 32) / uint32_t(n)), p.skew) >> 8;
            out.push_back(uint16_t(v > 65535 ? 65535 : v));
        }
        return out;
    }
    static std::vector<uint8_t> trace(int32_t c, int32_t n) {
        // Each point is two bytes, x then y, so n points fill 2n bytes.
        const uint8_t* t = sw_chaos_trace(c, n);
        return std::vector<uint8_t>(t, t + 2 * n);
    }
    static std::vector<int16_t> preview(const int16_t* p) { return std::vector<int16_t>(p, p + OSC_CYCLE); }
    static std::vector<int16_t> cycle(int32_t o, int32_t position, int32_t warp, int32_t amount) {
        int16_t out[OSC_CYCLE];
        osc_render_cycle(table_slot(o), position, warp, amount, out);
        return std::vector<int16_t>(out, out + OSC_CYCLE);
    }
    static bool silent(const std::vector<int16_t>& v) {
        for (int16_t s : v)
            if (s != 0) return false;
        return true;
    }
};

TEST_F(Pictures, APointShapeIsDrawnAsTheLfoPlaysIt) {
    // A triangle peaking at a quarter of the cycle, with an extra point; the phase offset is not
    // part of the picture.
    sw_set_value(L2_SKEW, 16384);
    // These L2_ parameters belong to LFO index 1, as the pictures count from 0.
    sw_set_value(L2_START, 10000);
    sw_set_value(L2_END, 20000);
    sw_set_value(L2_PTX, 32768);
    sw_set_value(L2_PTY, 50000);
    sw_set_value(L2_PHASE, 30000);
    const std::vector<uint16_t> w = wave(1, 256);
    EXPECT_EQ(w, shape_points(1, 256));
    EXPECT_EQ(w[0], 10000);
    EXPECT_EQ(w[64], 65535) << "the peak at the skew";
    EXPECT_NE(w, wave(0, 256)) << "LFO 1 keeps its own shape";
}

TEST_F(Pictures, ADrawnShapeIsDrawnAsTheLfoPlaysIt) {
    // Each row is x, y and curve with the low byte first. The middle point is x 0x8000, y 0xffff,
    // which is half the cycle at full scale and so lands on point 512 of 1024.
    const uint8_t points[3][5] = {{0, 0, 0, 0, 200}, {0, 0x80, 0xff, 0xff, 60}, {0xff, 0xff, 0, 0x40, 128}};
    // The field is handed over through the shared buffer, so leftovers from earlier use are
    // cleared before the three points are written.
    for (int32_t i = 0; i < DRAWN_SHAPE_BYTES; ++i) sw_buf()[i] = 0;
    sw_buf()[0] = 3;
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t b = 0; b < 5; ++b) sw_buf()[1 + 5 * i + b] = points[i][b];
    sw_set_lfo_drawn(3);
    const std::vector<uint16_t> w = wave(3, 1024);
    EXPECT_EQ(w, shape_points(3, 1024));
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[512], 65535) << "the middle point";
    // Drawing another LFO first makes sure the next result is newly drawn and not the old picture
    // still lying in the buffer.
    sw_lfo_wave(0, 1024);
    const uint16_t* most = sw_lfo_wave(3, 5000);
    EXPECT_EQ(std::vector<uint16_t>(most, most + 1024), w) << "at most 1024 points";
}

TEST_F(Pictures, TheChaosPathStartsFreshAndLeavesTheLiveSourcesAlone) {
    // This is a copy, while live_after below is a reference to the running state; two references
    // would compare the state with itself.
    const ChaosState live_before = modulation_chaos(0);
    const std::vector<uint8_t> lorenz = trace(0, 512);
    const ChaosState& live_after = modulation_chaos(0);
    EXPECT_EQ(live_after.x, live_before.x);
    EXPECT_EQ(live_after.y, live_before.y);
    EXPECT_EQ(live_after.z, live_before.z);

    // The first points by hand: 96 frames of the matrix's advance at 0x90000 each, then the
    // display frame 0.5 + x x 0x56042, 0.5 + y x 0x41893 (Q20 factors of Q20 states, Q24 out).
    ChaosState s;
    chaos_init(s, CHAOS_LORENZ);
    for (int32_t i = 0; i < 4; ++i) {
        // The first point is taken after 96 frames, not at the start state. The steps of 16 must
        // be kept, since a different step size would integrate to slightly different states.
        for (int32_t f = 0; f < 96; f += 16) chaos_advance(s, 0x90000, 16);
        const int64_t x = (1 << 23) + ((int64_t(s.x) * 0x56042) >> 20);
        const int64_t y = (1 << 23) + ((int64_t(s.y) * 0x41893) >> 20);
        // The top 8 bits of the Q24 fraction are kept, so the centre 0.5 becomes 128.
        EXPECT_EQ(lorenz[2 * i], uint8_t(x >> 16)) << i;
        EXPECT_EQ(lorenz[2 * i + 1], uint8_t(y >> 16)) << i;
    }

    std::set<uint16_t> distinct;
    for (int32_t i = 0; i < 512; ++i) distinct.insert(uint16_t(lorenz[2 * i] << 8 | lorenz[2 * i + 1]));
    EXPECT_GT(distinct.size(), 200u) << "a path, not a point";

    const std::vector<uint8_t> rossler = trace(1, 512);
    EXPECT_NE(rossler, lorenz);
    // Both live sources running under a matrix slot each.
    set_choice(M1_SRC, 7);
    set_choice(M1_DEST, 9);
    sw_set_value(M1_AMT, 40000);
    set_choice(M2_SRC, 9);
    set_choice(M2_DEST, 10);
    sw_set_value(M2_AMT, 40000);
    sw_publish();
    for (int32_t i = 0; i < 64; ++i) sw_render(128);
    // Without this check the comparison below would prove little: the picture must stay the same
    // although the live source has moved on.
    ASSERT_NE(modulation_chaos(0).x, live_before.x) << "the live Lorenz source moved";
    EXPECT_EQ(trace(0, 512), lorenz) << "the same picture every time";
    EXPECT_EQ(trace(1, 512), rossler);
    // The other attractor is drawn first, so an answer left over in the buffer would be noticed.
    sw_chaos_trace(1, 512);
    const uint8_t* t = sw_chaos_trace(0, 600);
    EXPECT_EQ(std::vector<uint8_t>(t, t + 1024), lorenz) << "600 points asked, 512 drawn";
}

TEST_F(Pictures, ChaosDisplayPointsAreClampedToTheFrame) {
    // States at the edge of the range the sources keep to, far outside each display frame.
    const int32_t edge = 99 << 20;
    for (int32_t kind : {CHAOS_LORENZ, CHAOS_ROSSLER}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(chaos_display_x_q24(ChaosState{kind, edge, edge, 0}), 1 << 24);
        EXPECT_EQ(chaos_display_y_q24(ChaosState{kind, edge, edge, 0}), 1 << 24);
        EXPECT_EQ(chaos_display_x_q24(ChaosState{kind, -edge, -edge, 0}), 0);
        EXPECT_EQ(chaos_display_y_q24(ChaosState{kind, -edge, -edge, 0}), 0);
    }
    // A state of zero leaves only the frame's offset, which for this attractor is not the centre.
    EXPECT_EQ(chaos_display_x_q24(ChaosState{CHAOS_ROSSLER, 0, 0, 0}), (1 << 23) - 0xa3d71) << "0.46";
    EXPECT_EQ(chaos_display_y_q24(ChaosState{CHAOS_ROSSLER, 0, 0, 0}), 0x8a3d71) << "0.54";
}

TEST_F(Pictures, ThePreviewIsTheSlotsCycleThroughTheWarp) {
    set_choice(A_WARP, WARP_BEND_UP);
    sw_set_value(A_POS, 20000);
    sw_set_value(A_AMT, 45000);
    // Position and amount come from the arguments and override the knobs, while the kind of warp
    // still comes from the patch.
    const std::vector<int16_t> at = preview(sw_preview_at(0, 40000, 30000));
    EXPECT_EQ(at, cycle(0, 40000, WARP_BEND_UP, 30000));
    // Two silent cycles would also be equal, so the match above counts only if there is sound in
    // it.
    EXPECT_FALSE(silent(at));
    EXPECT_NE(at, cycle(0, 40000, WARP_OFF, 0)) << "the warp shapes it";
    EXPECT_EQ(preview(sw_preview_at(0, 70000, -5)), cycle(0, 65535, WARP_BEND_UP, 0)) << "clamped";
    EXPECT_EQ(preview(sw_preview(0)), cycle(0, 20000, WARP_BEND_UP, 45000)) << "at the knobs";
}

TEST_F(Pictures, APreviewIsSilentUntilItsNewTableHasLoaded) {
    const int32_t table = sw_slot_table(0);
    ASSERT_GE(table, 0);
    // Moves the table knob three choices on; one choice is 65535 / (steps - 1) wide.
    sw_set_value(A_TABLE, sw_value(A_TABLE) + 65535 / (sw_steps(A_TABLE) - 1) * 3);
    sw_publish();
    EXPECT_TRUE(silent(preview(sw_preview(0)))) << "the slot still holds the old table";
    // The new table arrives through polling. The limit ends the loop if the load never completes,
    // and the check after it then fails instead of the test hanging.
    int32_t polls = 0;
    while (!sw_poll() && polls < 4000) ++polls;
    ASSERT_NE(sw_slot_table(0), table);
    EXPECT_EQ(sw_live_table(0), sw_slot_table(0));
    EXPECT_FALSE(silent(preview(sw_preview(0))));
}

// Indexes that name no LFO, chaos source or oscillator draw nothing, even after a real picture
// filled the buffer.
TEST_F(Pictures, UnknownIndexesDrawZeros) {
    // -1 and 4 are the nearest misses around the four LFOs. The extreme values would expose a
    // range check that does arithmetic on the index before comparing.
    for (int32_t k : {-1, 4, 7, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(k);
        sw_lfo_wave(0, 1024);
        EXPECT_EQ(wave(k, 1024), std::vector<uint16_t>(1024, 0));
    }
    for (int32_t c : {-1, 2, 3, INT32_MIN}) {
        SCOPED_TRACE(c);
        sw_chaos_trace(1, 512);
        EXPECT_EQ(trace(c, 512), std::vector<uint8_t>(1024, 0));
    }
    for (int32_t o : {-1, 2, 3, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(o);
        // Oscillator 1 is drawn before every unknown index and must be audible, so silence
        // afterwards means the buffer was cleared and not that it was empty already.
        ASSERT_FALSE(silent(preview(sw_preview(1))));
        EXPECT_TRUE(silent(preview(sw_preview(o))));
        ASSERT_FALSE(silent(preview(sw_preview_at(1, 1000, 1000))));
        EXPECT_TRUE(silent(preview(sw_preview_at(o, 1000, 1000))));
    }
}

}  // namespace
