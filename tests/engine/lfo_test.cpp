// LFO behaviour: rates free and synced, shapes, envelope mode, random modes, smoothing, depth.
#include "lfo/lfo.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "fixed.h"
#include "lfo/lfo_curve.h"
#include "lfo/stock_shapes.h"
#include "synth/param_table.h"

namespace {

// This is about 44117.65, not a round 44100, so expected cycle counts and tempo rates below are
// computed from the exact fraction.
constexpr double kRate = 750000.0 / 17.0;  // engine frames per second
constexpr double kOne = 16777216.0;        // 1.0 in Q24
constexpr double kCycle = 4294967296.0;    // one phase cycle
constexpr int32_t kHalf = 1 << 23;
constexpr int32_t kTop = 1 << 24;

// The plain triangle, depth full, no smoothing, free and stopped.
LfoParams triangle() {
    // The expected curves below take start and end as zero here, so the line runs from 0 up to the
    // peak at half the cycle and back to 0. With ptx at zero there is no extra point.
    LfoParams p{};
    p.skew = 32768;
    p.peak = 65535;
    p.depth = 65535;
    return p;
}

// A shape that stays at one level.
LfoParams flat(uint16_t level) {
    LfoParams p = triangle();
    // Lines between equal points have no slope, so neither phase nor skew can change the output.
    // What is left to see is slew, smoothing and depth.
    p.start = p.peak = p.end = level;
    return p;
}

// The index picks the LFO's random stream. The drawn-curve tests also call this for its side
// effect of building the curve table.
LfoState fresh(int32_t index = 0) {
    LfoState s;
    lfo_init(s, index);
    return s;
}

// Runs until the output stops moving (slew and smoothing settled).
void settle(LfoState& s, const LfoParams& p) {
    // The increment of 0 keeps the phase where it is while the output catches up. With smooth at 0
    // the output may move 1/8 of full scale per sub-block, so eight calls would do and 64 leave
    // room. A large smooth value would need far more.
    for (int i = 0; i < 64; ++i) lfo_evaluate(s, p, 0, 16, 0, 0);
}

// Beats per frame in Q33. At 120 bpm this is 2 / 44117.65 x 2^33 = 389410.37, floored to 389410;
// the lost fraction is about one part in a million, inside the tolerance of the division test.
double tempo_rate_q33(double bpm) { return std::floor(bpm / 60.0 / kRate * 8589934592.0); }

// The first synced knob value of division d, taken from the middle of its range.
uint16_t division_knob(int d) { return static_cast<uint16_t>(std::lround(d * 65535.0 / 42.0)); }

// Cycles the LFO completes over `frames` frames, evaluated in sub-blocks of 16.
double cycles_over(const LfoParams& p, uint32_t inc, int64_t frames) {
    // Counts whole cycles by watching the 32-bit phase wrap and adds the phase left at the end as
    // a fraction. This holds only while a sub-block advances by less than one cycle: at 100 Hz, 16
    // frames are about 0.036 of a cycle.
    LfoState s = fresh();
    int64_t wraps = 0;
    for (int64_t done = 0; done < frames; done += 16) {
        // The last sub-block takes the remainder, so exactly `frames` frames are run even when the
        // count is not a multiple of 16.
        const int32_t f = static_cast<int32_t>(frames - done < 16 ? frames - done : 16);
        const uint32_t before = s.phase;
        lfo_evaluate(s, p, inc, f, 0, 0);
        if (s.phase < before) ++wraps;
    }
    return static_cast<double>(wraps) + s.phase / kCycle;
}

// The frequency is 100 Hz times the fourth power of the knob fraction. Knob 0x4000 is a quarter,
// so 100 / 256 = 0.39 Hz; 0x8000 is a half, so 100 / 16 = 6.25 Hz.
TEST(LfoRate, FreeKnobSetsFrequency) {
    struct Case { uint16_t knob; double hz; };
    const Case cases[] = {{0, 0.0}, {0x4000, 100.0 / 256}, {0x8000, 6.25}, {0xc000, 100.0 * 0.75 * 0.75 * 0.75 * 0.75},
                          {65535, 100.0}};
    const int64_t second = 44118;  // 2757 sub-blocks of 16 and one of 6: one second and a bit
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knob);
        const LfoParams p = triangle();
        const double cycles = cycles_over(p, lfo_increment(c.knob, false, 0), second);
        const double want = c.hz * second / kRate;
        // The fixed 0.001 cycle covers the slow cases, where a purely relative tolerance would
        // shrink to nothing. At knob 0 the wanted count is exactly zero.
        EXPECT_NEAR(cycles, want, 0.001 + want * 2e-4);
    }
}

TEST(LfoRate, KnobZeroStopsTheLfo) {
    LfoParams p = triangle();
    // 0x3000 is 3/16 of a cycle, where the triangle is at about 0.375. A mid-slope reading would
    // show even a small phase movement, which a reading on a flat part would hide.
    p.phase = 0x3000;  // somewhere on the rising side
    const uint32_t inc = lfo_increment(0, false, 0);
    EXPECT_EQ(inc, 0u);
    LfoState s = fresh();
    // Settling first matters: the slew from the initial output to the shape's level would
    // otherwise look like a running LFO.
    settle(s, p);
    const LfoOutput first = lfo_evaluate(s, p, inc, 16, 0, 0);
    for (int i = 0; i < 5000; ++i) {
        const LfoOutput o = lfo_evaluate(s, p, inc, 16, 0, 0);
        ASSERT_EQ(o.unipolar_q24, first.unipolar_q24);
        // The phase knob offsets only where the shape is read. The state's own phase starts at
        // zero and must stay there.
        ASSERT_EQ(s.phase, 0u);
    }
}

// Rates rise with the division index. A beat is a quarter note and a bar has four, so 32 bars give
// 1/128 cycle per beat. Dotted lengths divide the plain rate by 1.5 and triplets multiply it by
// 1.5: from 0.5 for "1/2" come 1/3 for "1/2." and 0.75 for "1/2 t".
TEST(LfoRate, SyncedDivisionsAt120Bpm) {
    struct Case { const char* name; int division; double cycles_per_beat; };
    const Case cases[] = {
        {"32 bar", 0, 1.0 / 128}, {"24 bar", 1, 1.0 / 96},  {"32 bar t", 2, 3.0 / 256},
        {"bar", 15, 0.25},        {"1/2.", 16, 1.0 / 3},    {"bar t", 17, 0.375},
        {"1/2", 18, 0.5},         {"1/4.", 19, 2.0 / 3},    {"1/2 t", 20, 0.75},
        {"1/4", 21, 1.0},         {"1/8.", 22, 4.0 / 3},    {"1/4 t", 23, 1.5},
        {"1/16", 27, 4.0},        {"1/256", 39, 64.0},      {"fast", 42, 128.0},
    };
    const double t = tempo_rate_q33(120);
    const double beats_per_frame = 2.0 / kRate;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 43 divisions, 0 to 42, are spread evenly over the knob. Division 21 gives 21 x 65535
        // / 42 = 32767.5, which rounds to knob 32768.
        const uint32_t inc = lfo_increment(division_knob(c.division), true, static_cast<uint64_t>(t));
        // The increment is the part of a cycle covered per frame, scaled by 2^32. For "1/4" at 120
        // bpm that is 2 / 44117.65 x 2^32, about 194705, which is half the Q33 tempo rate.
        const double want = c.cycles_per_beat * beats_per_frame * kCycle;
        EXPECT_NEAR(inc, want, want * 1e-5 + 1);
    }
    // Run "1/4" for eight beats (four seconds): eight cycles.
    const uint32_t quarter = lfo_increment(division_knob(21), true, static_cast<uint64_t>(t));
    EXPECT_NEAR(cycles_over(triangle(), quarter, std::llround(4 * kRate)), 8.0, 0.001);
}

TEST(LfoRate, SyncedIncrementSaturates) {
    // A rate of 2^40 in Q33 is 128 beats per frame, and the fastest division makes 128 cycles per
    // beat. The resulting 16384 cycles per frame cannot fit in a 32-bit phase step, so the
    // increment has to stop at its maximum instead of wrapping to an arbitrary speed.
    EXPECT_EQ(lfo_increment(65535, true, uint64_t{1} << 40), 0xffffffffu);
}

TEST(LfoEnvelope, RisingRampReachesTheTopAndHoldsUntilReset) {
    LfoParams p = triangle();
    // Full skew puts the peak at the very end of the cycle, so an envelope that stops there stops
    // at the top.
    p.skew = 65535;  // rising ramp
    p.mode = LFO_ENVELOPE;
    const uint32_t inc = lfo_increment(0xb000, false, 0);  // about 22 Hz
    LfoState s = fresh();
    int32_t last = -1;
    int top_at = -1;
    for (int i = 0; i < 2000; ++i) {
        const int32_t v = lfo_evaluate(s, p, inc, 16, 0, 0).unipolar_q24;
        // The output may never fall, which rules out a wrap: 2000 sub-blocks last about 16 cycles
        // at this rate, so a wrapping LFO would drop many times.
        ASSERT_GE(v, last) << "sub-block " << i;
        if (v == kTop && top_at < 0) top_at = i;
        last = v;
    }
    ASSERT_GE(top_at, 0);
    // One cycle at 22.3 Hz takes 2757.35 / 22.34, about 123 sub-blocks. The margin of 3 covers the
    // sub-block grid.
    EXPECT_NEAR(top_at, kRate / 16 / (100.0 * std::pow(0xb000 / 65535.0, 4)), 3);
    EXPECT_EQ(last, kTop);
    EXPECT_TRUE(s.ended);

    // Reset clears the ended flag and restarts the phase but does not make the output jump; it
    // still slews down from the top.
    lfo_reset(s);
    EXPECT_FALSE(s.ended);
    for (int i = 0; i < 8; ++i) lfo_evaluate(s, p, inc, 16, 0, 0);  // slews down to the bottom
    // After eight sub-blocks the ramp itself has climbed to only about 8 / 123 = 0.065, so a
    // reading below 0.1 shows that the output has come down and joined the new cycle.
    EXPECT_LT(lfo_evaluate(s, p, inc, 16, 0, 0).unipolar_q24, kTop / 10);
}

TEST(LfoEnvelope, OtherModesWrap) {
    LfoParams p = triangle();
    p.skew = 65535;
    p.mode = LFO_RETRIG;
    LfoState s = fresh();
    const uint32_t inc = lfo_increment(0xb000, false, 0);
    int drops = 0;
    int32_t last = 0;
    for (int i = 0; i < 2000; ++i) {
        const int32_t v = lfo_evaluate(s, p, inc, 16, 0, 0).unipolar_q24;
        // The slew spreads the fall at a wrap over several sub-blocks of at most 1/8 each. A
        // threshold of 1/16 lies below that step, so the fall is seen, while the rising ramp
        // itself never counts.
        if (v < last - kTop / 16) ++drops;
        last = v;
    }
    EXPECT_FALSE(s.ended);
    EXPECT_GE(drops, 5);
}

// The n-th value of an LFO's random stream, as a Q24 source.
std::vector<int32_t> random_values(uint32_t seed, int n) {
    std::vector<int32_t> v;
    // The generator advances the seed in place, so each call continues the stream. Dropping the
    // low 8 bits of the 32-bit result leaves 24 bits, a Q24 value from 0 up to just below 1.0.
    for (int i = 0; i < n; ++i) v.push_back(static_cast<int32_t>(xorshift32(&seed) >> 8));
    return v;
}

// Each LFO index has its own seed, so the LFOs do not move in step. The wanted values are drawn
// here from the same generator, one for each cycle in order.
TEST(LfoRandom, SampleAndHoldHoldsOneValuePerCycle) {
    struct Case { int32_t index; uint32_t seed; };
    const Case cases[] = {{0, 0x9e3779b9u}, {1, 0x3c6ef373u}, {2, 0xdaa66d2bu}, {3, 0x78dde6e5u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        LfoParams p = triangle();
        p.rand = LFO_RAND_HOLD;
        const uint32_t inc = lfo_increment(0x6000, false, 0);  // about 2 Hz
        LfoState s = fresh(c.index);
        const std::vector<int32_t> want = random_values(c.seed, 4);
        int cycle = 0, in_cycle = 0;
        while (cycle < 4) {
            const uint32_t before = s.phase;
            const int32_t v = lfo_evaluate(s, p, inc, 16, 0, 0).unipolar_q24;
            // A new value can be up to a full scale away, and the slew covers 1/8 per sub-block,
            // so eight sub-blocks are enough to arrive. From then on the value must match exactly
            // until the cycle ends; a cycle is about 1394 sub-blocks here.
            if (in_cycle >= 8) {
                ASSERT_EQ(v, want[cycle]) << "cycle " << cycle << " sub-block " << in_cycle;
            }
            ++in_cycle;
            // The output is read at the phase before the advance, so the value from the sub-block
            // that wraps still belongs to the old cycle. The counters therefore change only after
            // the comparison.
            if (s.phase < before) {
                ++cycle;
                in_cycle = 0;
            }
        }
    }
}

TEST(LfoRandom, ResetStartsANewValue) {
    LfoParams p = triangle();
    p.rand = LFO_RAND_HOLD;
    p.mode = LFO_RETRIG;
    LfoState s = fresh();
    const std::vector<int32_t> want = random_values(0x9e3779b9u, 2);
    // At 0.39 Hz a cycle takes about 7059 sub-blocks and only 42 are run, so the phase never
    // wraps. The reset is the one thing that can bring the second value of the stream.
    const uint32_t inc = lfo_increment(0x4000, false, 0);  // well under one cycle below
    for (int i = 0; i < 20; ++i) lfo_evaluate(s, p, inc, 16, 0, 0);
    EXPECT_EQ(lfo_evaluate(s, p, inc, 16, 0, 0).unipolar_q24, want[0]);
    lfo_reset(s);
    EXPECT_EQ(s.phase, 0u);
    for (int i = 0; i < 20; ++i) lfo_evaluate(s, p, inc, 16, 0, 0);
    EXPECT_EQ(lfo_evaluate(s, p, inc, 16, 0, 0).unipolar_q24, want[1]);
}

// During cycle n the output runs in a straight line from value n to value n + 1, with the phase as
// the position between them.
TEST(LfoRandom, SmoothGlidesFromThePreviousValueToTheNewOne) {
    LfoParams p = triangle();
    p.rand = LFO_RAND_GLIDE;
    const uint32_t inc = lfo_increment(0x6000, false, 0);
    LfoState s = fresh();
    std::vector<int32_t> values = random_values(0x9e3779b9u, 3);
    values.insert(values.begin(), kHalf);  // the glide starts from 0.5
    int cycle = 0, in_cycle = 0;
    double max_error = 0;
    int32_t at_cycle_end = 0;
    while (cycle < 3) {
        const uint32_t before = s.phase;
        const int32_t v = lfo_evaluate(s, p, inc, 16, 0, 0).unipolar_q24;
        const double want = values[cycle] + (values[cycle + 1] - values[cycle]) * (before / kCycle);
        // Only the opening sub-blocks are left out, while the output slews from its initial level
        // to 0.5. Later cycles begin where the last one ended, so they need no settling and are
        // checked from their first sub-block.
        if (cycle > 0 || in_cycle >= 8) max_error = std::fmax(max_error, std::fabs(v - want));
        if (cycle > 0 && in_cycle == 0) {
            // One sub-block is about 1/1394 of a cycle, and two random values differ by less than
            // 1.0, so an honest glide step stays well below 1/500 of full scale.
            EXPECT_NEAR(v, at_cycle_end, kTop / 500) << "the glide jumps at cycle " << cycle;
        }
        ++in_cycle;
        at_cycle_end = v;
        if (s.phase < before) {
            EXPECT_NEAR(v, values[cycle + 1], kTop / 500) << "cycle " << cycle << " ends elsewhere";
            ++cycle;
            in_cycle = 0;
        }
    }
    // Two units of Q24 leave room for rounding only, so the glide must be linear over the whole
    // cycle.
    EXPECT_LE(max_error, 2.0);
}

TEST(LfoSmoothing, ZeroSmoothOnlyLimitsTheChangePerSubBlock) {
    LfoState s = fresh();
    settle(s, flat(0));
    const LfoParams up = flat(65535);
    // A jump from 0 to full scale takes exactly eight equal steps of 2097152, which is 1/8 in Q24.
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(lfo_evaluate(s, up, 0, 16, 0, 0).unipolar_q24, i * (kTop / 8));
    EXPECT_EQ(lfo_evaluate(s, up, 0, 16, 0, 0).unipolar_q24, kTop);
    // Steps below 1/8 pass at once, in both directions.
    const LfoParams low = flat(65535 - 6000);
    // 6000 / 65535 is about 0.092, below the 0.125 limit, so one sub-block covers the whole way
    // down and the next covers it back up.
    const int32_t want = static_cast<int32_t>(std::lround((65535 - 6000) * kOne / 65535));
    EXPECT_NEAR(lfo_evaluate(s, low, 0, 16, 0, 0).unipolar_q24, want, 256);
    EXPECT_NEAR(lfo_evaluate(s, up, 0, 16, 0, 0).unipolar_q24, kTop, 0);
}

TEST(LfoSmoothing, SmoothKnobApproachesExponentially) {
    const uint16_t knobs[] = {1, 16384, 32768, 49152, 65535};
    for (uint16_t knob : knobs) {
        SCOPED_TRACE(knob);
        const double sm = knob / 65536.0;
        // The expected one-pole rate per sub-block. Knob 32768 gives (0.25 + 0.001) x 0.1486 =
        // 0.0373, so each sub-block closes about 3.7 % of the gap. The 0.001 keeps the output
        // moving at the top of the knob, where the squared term nearly vanishes.
        const double y = ((1 - sm) * (1 - sm) + 0.001) * 6553600.0 / 44117000.0;
        const double c = 1 - std::exp(-y);
        LfoParams target = flat(32768);
        const double r = 32768 / 65535.0 * kOne;
        LfoState s = fresh();
        // The state is settled at 0 with smoothing off, so each knob value starts from the same
        // known level. Settling with the slowest smoothing would not finish in 64 sub-blocks.
        settle(s, flat(0));
        target.smooth = knob;
        double want = 0;
        for (int i = 0; i < 100; ++i) {
            const int32_t v = lfo_evaluate(s, target, 0, 16, 0, 0).unipolar_q24;
            // The reference repeats the same recursion in floating point, so rounding in the
            // fixed-point version may add up only as far as the tolerance allows.
            want += (r - want) * c;
            ASSERT_NEAR(v, want, r * 1e-4 + 100) << "sub-block " << i;
        }
    }
}

// The knob and the modulation are added and the sum is clamped to 0 to 1: 65535 with -70000 gives
// 0, and 16384 with 16384 gives 0.5. At factor 0.5 the level 12345 (0.188) reads 0.094 unipolar,
// but 0.344 centred, because there the distance from 0.5 is halved.
TEST(LfoDepth, ScalesTowardsZeroAndAboutTheCentre) {
    struct Case { uint16_t depth; int32_t depth_mod; double factor; };
    const Case cases[] = {
        {0, 0, 0.0}, {65535, 0, 1.0}, {32768, 0, 0.5}, {0, 65536, 1.0}, {65535, -70000, 0.0}, {16384, 16384, 0.5},
    };
    const uint16_t levels[] = {0, 12345, 32768, 65535};
    for (const Case& c : cases) {
        for (uint16_t level : levels) {
            SCOPED_TRACE(testing::Message() << "depth " << c.depth << "+" << c.depth_mod << " level " << level);
            LfoParams p = flat(level);
            p.depth = c.depth;
            LfoState s = fresh();
            settle(s, p);
            const LfoOutput o = lfo_evaluate(s, p, 0, 16, 0, c.depth_mod);
            const double v = level * kOne / 65535;
            EXPECT_NEAR(o.unipolar_q24, v * c.factor, 300);
            EXPECT_NEAR(o.centred_q24, (v - kHalf) * c.factor + kHalf, 300);
            // At zero depth no rounding is tolerated: a unipolar source must rest at exactly 0 and
            // a centred one at exactly 0.5.
            if (c.factor == 0) {
                EXPECT_EQ(o.unipolar_q24, 0);
                EXPECT_EQ(o.centred_q24, kHalf);
            }
        }
    }
}

// The shape as a function of the cycle position 0..1.
double shape_at(const LfoParams& p, double x, int32_t skew) {
    // Reads the shape directly, with no slew, smoothing or depth in the way. x has to stay below
    // 1, because 1 x 2^32 does not fit the 32-bit phase.
    return lfo_shape_q24(p, static_cast<uint32_t>(x * kCycle), skew) / kOne;
}

TEST(LfoShape, PlainTriangle) {
    const uint16_t skews[] = {0, 1, 16384, 32768, 49152, 65534, 65535};
    for (uint16_t skew : skews) {
        const double sk = skew / 65535.0;
        for (int i = 0; i < 64; ++i) {
            // The offset of 0.003 keeps samples off the corners and above the tiny rising part at
            // skew 1. With x strictly between 0 and 1, neither division below meets a zero: skew 0
            // takes the falling side and skew 65535 the rising one.
            const double x = i / 64.0 + 0.003;
            const double want = x < sk ? x / sk : (1 - x) / (1 - sk);
            EXPECT_NEAR(shape_at(triangle(), x, skew), want, 1e-5) << "skew " << skew << " x " << x;
        }
    }
    EXPECT_EQ(lfo_shape_q24(triangle(), 0, 0), kTop);             // the falling ramp starts at the top
    EXPECT_EQ(lfo_shape_q24(triangle(), 0xffffffffu, 65535), kTop);  // the rising ramp ends there
    EXPECT_EQ(lfo_shape_q24(triangle(), 0, 32768), 0);
    // Skew beyond the knob range is clamped.
    EXPECT_EQ(lfo_shape_q24(triangle(), 0x40000000u, 90000), lfo_shape_q24(triangle(), 0x40000000u, 65535));
    EXPECT_EQ(lfo_shape_q24(triangle(), 0x40000000u, -5), lfo_shape_q24(triangle(), 0x40000000u, 0));
}

// Straight lines through (x, y) points, x ascending from 0 to 1.
double polyline(const std::vector<std::pair<double, double>>& pts, double x) {
    // Takes the first point strictly to the right of x. Where two points share an x, the
    // zero-width segment between them is passed over, so a vertical jump causes no division by
    // zero.
    for (size_t i = 1; i < pts.size(); ++i)
        if (x < pts[i].first)
            return pts[i - 1].second + (pts[i].second - pts[i - 1].second) * (x - pts[i - 1].first) /
                                           (pts[i].first - pts[i - 1].first);
    return pts.back().second;
}

TEST(LfoShape, PointShapeWithStartPeakEndAndExtraPoint) {
    struct Case { uint16_t start, peak, end, ptx, pty, skew; };
    const Case cases[] = {
        {16384, 65535, 49152, 32768, 0, 16384},
        {65535, 0, 65535, 16384, 65535, 49152},
        {8000, 60000, 30000, 0, 65535, 20000},  // POINT X 0: no extra point, POINT Y unused
        {0, 65535, 0, 65535, 40000, 32768},     // POINT X at the end
        {20000, 50000, 10000, 30000, 60000, 0},
    };
    for (const Case& c : cases) {
        LfoParams p = triangle();
        p.start = c.start;
        p.peak = c.peak;
        p.end = c.end;
        p.ptx = c.ptx;
        p.pty = c.pty;
        const double s = c.skew / 65535.0;
        std::vector<std::pair<double, double>> pts = {{0, c.start / 65535.0}, {s, c.peak / 65535.0}};
        // POINT X is measured from the peak to the end, not over the whole cycle. With skew 16384
        // and ptx 32768 the point lies at 0.25 + 0.75 x 0.5 = 0.625. At ptx 65535 it shares x = 1
        // with the end, so the line heads for pty and END is reached only at the very end.
        if (c.ptx) pts.push_back({s + (1 - s) * c.ptx / 65535.0, c.pty / 65535.0});
        pts.push_back({1, c.end / 65535.0});
        for (int i = 0; i < 100; ++i) {
            const double x = i / 100.0 + 0.0031;
            EXPECT_NEAR(shape_at(p, x, c.skew), polyline(pts, x), 4e-5)
                << "start " << c.start << " ptx " << c.ptx << " x " << x;
        }
    }
}

// A drawn field from (x, y, curve) points.
std::vector<uint8_t> drawn(const std::vector<std::array<int, 3>>& pts, int count = -1) {
    std::vector<uint8_t> f(DRAWN_SHAPE_BYTES, 0);
    // A negative count means the true number of points. Passing a count writes that byte instead,
    // so a field can claim a number that does not match its points.
    f[0] = static_cast<uint8_t>(count < 0 ? static_cast<int>(pts.size()) : count);
    for (size_t i = 0; i < pts.size(); ++i) {
        // Points follow the count byte back to back: x and y as 16-bit values with the low byte
        // first, then one byte for the curve.
        uint8_t* b = &f[1 + i * DRAWN_POINT_BYTES];
        b[0] = static_cast<uint8_t>(pts[i][0]);
        b[1] = static_cast<uint8_t>(pts[i][0] >> 8);
        b[2] = static_cast<uint8_t>(pts[i][1]);
        b[3] = static_cast<uint8_t>(pts[i][1] >> 8);
        b[4] = static_cast<uint8_t>(pts[i][2]);
    }
    return f;
}

TEST(LfoShape, TwoPointStraightDrawnShapeIsARisingRamp) {
    LfoState s = fresh();  // builds the curve table
    (void)s;
    const std::vector<uint8_t> f = drawn({{0, 0, 128}, {65535, 65535, 128}});
    LfoParams p = triangle();
    p.drawn = f.data();
    for (int i = 0; i <= 256; ++i) {
        // The factor keeps the last sample just short of 1, where the conversion to a 32-bit phase
        // would be out of range.
        const double x = i / 256.0 * (1 - 1e-9);
        EXPECT_NEAR(shape_at(p, x, 32768), x, 2e-6) << x;
    }
    EXPECT_EQ(lfo_shape_q24(p, 0, 32768), 0);
    EXPECT_NEAR(lfo_shape_q24(p, 0xffffffffu, 32768), kTop, 2);
}

// Reference curve law of a drawn segment.
double curve_slope(int c) {
    // Below 128 the slope is negative and the segment rises early; above 128 it is positive and
    // the segment rises late. For c = 64, q = 0.5^3 / 2 = 0.0625, so the slope is 2 x log2(0.0625
    // / 0.9375), about -7.81.
    if (c == 128) return 0;
    const double m = c < 128 ? c : 256 - c;
    const double q = std::pow(m / 128, 3) / 2;
    double r = c < 128 ? q : 1 - q;
    // Without the clamp c = 0 would take the logarithm of zero. At 2^-30 the slope stops at -60.
    r = std::fmin(std::fmax(r, std::ldexp(1, -30)), 1 - std::ldexp(1, -30));
    return 2 * (std::log2(r) - std::log2(1 - r));
}

double curve(int c, double t) {
    const double l = curve_slope(c);
    // At slope 0 the formulas below would be 0 / 0, so a nearly flat slope is treated as a
    // straight line.
    if (std::fabs(l) * kOne <= 0xffff) return t;
    // Both returns are the same function; each sign gets the form whose exponents stay at or below
    // zero, so the powers never exceed 1. With c = 64 the curve is at 0.9375 halfway.
    if (l < 0) return (1 - std::exp2(l * t)) / (1 - std::exp2(l));
    return (std::exp2(l * t - l) - std::exp2(-l)) / (1 - std::exp2(-l));
}

TEST(LfoShape, DrawnShapeFollowsItsPointsAndCurves) {
    LfoState s = fresh();
    (void)s;
    const std::vector<uint8_t> f =
        drawn({{0, 10000, 40}, {20000, 60000, 128}, {30000, 60000, 230}, {50000, 0, 0}, {65535, 30000, 128}});
    LfoParams p = triangle();
    p.drawn = f.data();
    struct Seg { double x0, x1, y0, y1; int c; };
    // A segment takes its curve from the point on its left, so the last point's curve byte has no
    // effect. The last segment runs to 65536 because a final x of 65535 stands for the end of the
    // cycle.
    const Seg segs[] = {{0, 20000, 10000, 60000, 40},
                        {20000, 30000, 60000, 60000, 128},
                        {30000, 50000, 60000, 0, 230},
                        {50000, 65536, 0, 30000, 0}};
    for (const Seg& g : segs) {
        for (int i = 0; i < 32; ++i) {
            const double t = (i + 0.5) / 32;
            const double x = (g.x0 + (g.x1 - g.x0) * t) / 65536;
            const double want = (g.y0 + (g.y1 - g.y0) * curve(g.c, t)) / 65535;
            EXPECT_NEAR(shape_at(p, x, 0), want, 1e-4) << "curve " << g.c << " t " << t;
        }
    }
}

TEST(LfoShape, InvalidDrawnCountsFallBackToThePoints) {
    LfoState s = fresh();
    (void)s;
    for (int count : {0, 1, 18, 255}) {
        // Both points sit at full scale, so a shape that accepted the count would read the top
        // everywhere. The triangle reads 0 at phase 0, which tells the two apart.
        const std::vector<uint8_t> f = drawn({{0, 65535, 128}, {65535, 65535, 128}}, count);
        LfoParams p = triangle();
        p.drawn = f.data();
        for (uint32_t x : {0u, 0x30000000u, 0x80000000u, 0xc0000000u})
            EXPECT_EQ(lfo_shape_q24(p, x, 32768), lfo_shape_q24(triangle(), x, 32768)) << count;
    }
}

TEST(LfoShape, PhaseKnobShiftsTheCycle) {
    LfoParams p = triangle();
    // On the plain triangle a quarter cycle is halfway up the rising side, hence 0.5. The eight
    // evaluations before each reading let the slew finish.
    p.phase = 0x4000;  // a quarter cycle
    LfoState s = fresh();
    for (int i = 0; i < 8; ++i) lfo_evaluate(s, p, 0, 16, 0, 0);
    EXPECT_NEAR(lfo_evaluate(s, p, 0, 16, 0, 0).unipolar_q24, kHalf, 256);
    // And the skew modulation moves the peak: with the peak at the quarter point we read the top.
    LfoState t = fresh();
    // The modulation is added to the skew knob: 32768 - 16384 = 16384, which puts the peak at the
    // same quarter cycle the phase knob reads.
    for (int i = 0; i < 8; ++i) lfo_evaluate(t, p, 0, 16, -16384, 0);
    EXPECT_NEAR(lfo_evaluate(t, p, 0, 16, -16384, 0).unipolar_q24, kTop, 512);
}

TEST(LfoCurve, StraightAtTheMiddleAndBoundedAtTheExtremes) {
    // No LFO is initialised in this test, so the table has to be built before the first lookup.
    lfo_curve_build();
    EXPECT_EQ(lfo_curve_slope_q24(128), 0);
    for (int32_t t = 0; t <= kTop; t += 4099) EXPECT_EQ(lfo_curve_q24(128, t), t);
    EXPECT_EQ(lfo_curve_q24(128, kTop), kTop);

    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        EXPECT_NEAR(lfo_curve_slope_q24(static_cast<uint8_t>(c)), curve_slope(c) * kOne, 8);
        // The exact ends are what make neighbouring drawn segments meet at their shared point
        // without a step.
        EXPECT_EQ(lfo_curve_q24(static_cast<uint8_t>(c), 0), 0);
        EXPECT_EQ(lfo_curve_q24(static_cast<uint8_t>(c), kTop), kTop);
        int32_t last = 0;
        for (int i = 1; i < 256; ++i) {
            const int32_t w = lfo_curve_q24(static_cast<uint8_t>(c), i << 16);
            // Rounding or interpolation in the table must not make a curve turn back or overshoot,
            // even at the steepest slopes.
            ASSERT_GE(w, last) << "t " << i / 256.0;
            ASSERT_LE(w, kTop);
            EXPECT_NEAR(w / kOne, curve(c, i / 256.0), 2e-6) << "t " << i / 256.0;
            last = w;
        }
        const double mid = lfo_curve_q24(static_cast<uint8_t>(c), kHalf) / kOne;
        if (c < 128) {
            EXPECT_GT(mid, 0.5);
        } else if (c > 128) {
            EXPECT_LT(mid, 0.5);
        }
    }
    // The extremes: -60 and just under +44 (r stops at 1 - 2^-22 there).
    EXPECT_NEAR(lfo_curve_slope_q24(0), -60 * kOne, 64);
    EXPECT_NEAR(lfo_curve_slope_q24(255), 44 * kOne, 64);
}

TEST(LfoFree, AdvancingAloneKeepsTheSamePhaseAsEvaluating) {
    const uint32_t inc = lfo_increment(0xd000, false, 0);
    LfoState used = fresh(), unused = fresh();
    for (int block = 0; block < 500; ++block) {
        for (int i = 0; i < 8; ++i) lfo_evaluate(used, triangle(), inc, 16, 0, 0);
        // An unused LFO skips eight evaluations and advances 128 frames at once. The phase must
        // match to the bit, also across wraps, or a free LFO would shift when it comes into use.
        lfo_advance_free(unused, inc, 128);
        ASSERT_EQ(used.phase, unused.phase);
    }
}

TEST(LfoPatch, ReadsEachLfosFields) {
    struct Fields { int32_t rate, sync, mode, skew, phase, start, peak, end, ptx, pty, rand, drawn, smooth, depth; };
    const Fields lfos[] = {
        {L1_RATE, L1_SYNC, L1_MODE, L1_SKEW, L1_PHASE, L1_START, L1_PEAK, L1_END, L1_PTX, L1_PTY, L1_RAND, L1_DRAWN, L1_SMOOTH, L1_DEPTH},
        {L2_RATE, L2_SYNC, L2_MODE, L2_SKEW, L2_PHASE, L2_START, L2_PEAK, L2_END, L2_PTX, L2_PTY, L2_RAND, L2_DRAWN, L2_SMOOTH, L2_DEPTH},
        {L3_RATE, L3_SYNC, L3_MODE, L3_SKEW, L3_PHASE, L3_START, L3_PEAK, L3_END, L3_PTX, L3_PTY, L3_RAND, L3_DRAWN, L3_SMOOTH, L3_DEPTH},
        {L4_RATE, L4_SYNC, L4_MODE, L4_SKEW, L4_PHASE, L4_START, L4_PEAK, L4_END, L4_PTX, L4_PTY, L4_RAND, L4_DRAWN, L4_SMOOTH, L4_DEPTH},
    };
    // The 16-bit fields: where each sits, what it is set to, where the reader puts it.
    struct Knob { const char* name; int32_t Fields::*field; uint16_t value; uint16_t LfoParams::*read; };
    // Every value is different, so two swapped fields cannot pass, and both bytes of each are
    // nonzero, so a lost or reversed byte shows too.
    const Knob knobs[] = {
        {"skew", &Fields::skew, 0x2345, &LfoParams::skew},     {"phase", &Fields::phase, 0x3456, &LfoParams::phase},
        {"start", &Fields::start, 0x4567, &LfoParams::start},  {"peak", &Fields::peak, 0x5678, &LfoParams::peak},
        {"end", &Fields::end, 0x6789, &LfoParams::end},        {"ptx", &Fields::ptx, 0x789a, &LfoParams::ptx},
        {"pty", &Fields::pty, 0x89ab, &LfoParams::pty},        {"smooth", &Fields::smooth, 0x9abc, &LfoParams::smooth},
        {"depth", &Fields::depth, 0xabcd, &LfoParams::depth},
    };
    for (int32_t k = 0; k < LFO_COUNT; ++k) {
        SCOPED_TRACE(k);
        const Fields& f = lfos[k];
        // The image is zero apart from the fields of LFO k, so a reader that used another LFO's
        // offsets would return zeros.
        std::vector<uint8_t> patch(PATCH_BYTES, 0);
        auto put16 = [&](int32_t id, int v) {
            patch[param_offset(id)] = static_cast<uint8_t>(v);
            patch[param_offset(id) + 1] = static_cast<uint8_t>(v >> 8);
        };
        put16(f.rate, 0x1234 + k);
        patch[param_offset(f.sync)] = 1;
        patch[param_offset(f.mode)] = LFO_ENVELOPE;
        patch[param_offset(f.rand)] = LFO_RAND_HOLD;
        for (const Knob& c : knobs) put16(f.*c.field, c.value);
        const LfoParams p = lfo_params_from_patch(patch.data(), k);
        EXPECT_EQ(p.rate, 0x1234 + k);
        EXPECT_TRUE(p.sync);
        EXPECT_EQ(p.mode, LFO_ENVELOPE);
        EXPECT_EQ(p.rand, LFO_RAND_HOLD);
        for (const Knob& c : knobs) EXPECT_EQ(p.*c.read, c.value) << c.name;
        // The drawn shape is a pointer into the patch image, not a copy, so the parameters may be
        // used only while that image exists.
        EXPECT_EQ(p.drawn, patch.data() + param_offset(f.drawn));
    }
}

}  // namespace
