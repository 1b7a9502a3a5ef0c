// Chaos sources: speeds free and synced, sub-step rule, range, restart after divergence, outputs.
#include "lfo/chaos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "synth/param_table.h"

namespace {

// 1.0 in Q24, the top of the output range.
constexpr int32_t kTop = 1 << 24;
constexpr int32_t kLimit = 99 << 20;  // +-99.0 in Q20

// Keeps only the offset column of the parameter list. Indexing it by parameter id, as the patch
// test does, relies on params.def listing its entries in id order.
constexpr uint16_t kOffset[] = {
#define P(id, ident, label, kind, offset, ...) offset,
#include "synth/params.def"
#undef P
};

ChaosState started(int32_t kind) {
    ChaosState s;
    chaos_init(s, kind);
    return s;
}

bool same(const ChaosState& a, const ChaosState& b) {
    return a.kind == b.kind && a.x == b.x && a.y == b.y && a.z == b.z;
}

// The limit itself is allowed: exactly 99.0 passes, one Q20 unit more counts as diverged.
bool within_limit(const ChaosState& s) {
    return std::abs(s.x) <= kLimit && std::abs(s.y) <= kLimit && std::abs(s.z) <= kLimit;
}

TEST(ChaosSpeed, FreeKnobIsTheFifthPower) {
    const uint16_t knobs[] = {0, 1000, 4096, 16462, 32768, 49152, 65535};
    for (uint16_t u : knobs) {
        const double want = 1000.0 * 65536.0 * std::pow(u / 65536.0, 5);
        // The extra 1 covers the lowest knobs, where the speed is below one unit and the relative
        // tolerance shrinks to nothing: knob 1000 gives about 0.05.
        EXPECT_NEAR(chaos_speed(u, false, 12000), want, want * 1e-3 + 1) << u;
    }
    EXPECT_EQ(chaos_speed(32768, false, 12000), 2048000u);  // 1000 x 65536 / 32 exactly
}

TEST(ChaosSpeed, SyncedDivisionsFollowTheTempo) {
    // A beat is a quarter note and a bar has four. Dotted lengths divide the rate by 1.5 and
    // triplets multiply it by 1.5: a dotted half lasts 3 beats, so 1/3 cycle per beat.
    struct Case { const char* name; int division; double cycles_per_beat; };
    const Case cases[] = {
        {"32 bar", 0, 1.0 / 128}, {"bar", 15, 0.25}, {"1/2.", 16, 1.0 / 3}, {"bar t", 17, 0.375},
        {"1/4", 21, 1.0},         {"1/4.", 19, 2.0 / 3}, {"1/4 t", 23, 1.5}, {"fast", 42, 128.0},
    };
    const int32_t tempos[] = {12000, 9000, 17450};
    for (int32_t bpm_x100 : tempos) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << bpm_x100 / 100.0 << " BPM");
            // The 43 divisions, 0 to 42, are spread evenly over the knob. Division 21 falls on
            // 32767.5 and rounds to 32768, the knob used in the exact check below.
            const uint16_t knob = static_cast<uint16_t>(std::lround(c.division * 65535.0 / 42.0));
            // Speed is Q16 time units per second: one unit per cycle of the division.
            const double want = c.cycles_per_beat * bpm_x100 / 6000.0 * 65536.0;
            EXPECT_NEAR(chaos_speed(knob, true, bpm_x100), want, want * 1e-4 + 1);
        }
    }
    EXPECT_EQ(chaos_speed(32768, true, 12000), 131072u);  // "1/4" at 120 BPM: 2.0 units per second
}

TEST(ChaosSteps, SubStepCountRule) {
    // About 0.0005 time units in Q30. The count is the total divided by this, rounded down, then
    // held between 1 and the smaller of the frame count and 16: 5 units and 7 over 16 frames give
    // 5 steps, 400 units over 3 frames give 3.
    const int64_t unit = 0x83127;
    struct Case { int64_t total; int32_t frames; int32_t want; };
    const Case cases[] = {
        {0, 16, 1},        {unit - 1, 16, 1},  {unit, 16, 1},         {unit * 2, 16, 2},
        {unit * 5 + 7, 16, 5}, {unit * 16, 16, 16}, {unit * 400, 16, 16}, {unit * 400, 3, 3},
        {unit * 2, 1, 1},  {unit * 9, 8, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chaos_substeps(c.total, c.frames), c.want) << c.total << " over " << c.frames;
}

TEST(ChaosSteps, AdvanceIsThatManyEqualEulerSteps) {
    const uint32_t speeds[] = {1, 16462, 300000, 2048000, 65536000};
    const int32_t frames[] = {16, 5, 1};
    for (int32_t kind : {0, 1}) {
        for (uint32_t speed : speeds) {
            for (int32_t f : frames) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " speed " << speed << " frames " << f);
                // Total time: speed x frames / rate in Q30 units, the Rössler source about 2.91 times faster.
                int64_t total = int64_t{speed} * f * 16384 / 44117;
                // 0x2e8f6 / 65536 is about 2.91. The scaling comes after the division by the rate;
                // both truncate, so another order could miss the exact match by a unit.
                if (kind == 1) total = (total * 0x2e8f6) >> 16;
                EXPECT_EQ(chaos_total_step_q30(kind, speed, f), total);
                // Speed 2048000 over 16 frames totals 12169252, or 22 units, and is capped at 16
                // steps. Speed 1 over one frame totals 0 and still takes one step, of length 0.
                const int64_t by_rule = std::min<int64_t>({std::max<int64_t>(total / 0x83127, 1), f, 16});
                const int32_t k = static_cast<int32_t>(by_rule);
                ChaosState a = started(kind), b = a;
                chaos_advance(a, speed, f);
                // The remainder of total / k is dropped rather than added to a step. Both sides
                // are integer arithmetic, so the states must match exactly, not just closely.
                for (int32_t i = 0; i < k; ++i) chaos_euler_step(b, static_cast<int32_t>(total / k));
                EXPECT_TRUE(same(a, b));
            }
        }
    }
}

TEST(ChaosSteps, EulerStepFollowsTheEquations) {
    struct Case { int32_t kind; double x, y, z; double h; };
    const Case cases[] = {
        {0, 1, 2, 3, 0.1},     {0, -5, 7, 25, 0.02},  {0, 15.5, 20.25, 40, 0.0005}, {0, -18, -22, 10, 0.05},
        {1, 1, 2, 3, 0.1},     {1, -5, 7, 25, 0.02},  {1, 12, -3.5, 0.25, 0.05},    {1, -9, 6, 18, 0.001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.x << ", " << c.y << ", " << c.z);
        // All three slopes come from the state before the step. For the first case y moves by 0.1
        // x (1 x 25 - 2) to 4.3; using the already updated x of 2 would give 6.8.
        double dx, dy, dz;
        if (c.kind == 0) {  // Lorenz: sigma 10, rho 28, beta 8/3 (0x2aa7ef in Q20)
            dx = 10 * (c.y - c.x);
            dy = c.x * (28 - c.z) - c.y;
            dz = c.x * c.y - 0x2aa7ef / 1048576.0 * c.z;
        } else {  // Rossler: a 0.15 (0x26666), b 0.2 (0x33333), c 10
            dx = -(c.y + c.z);
            dy = c.x + 0x26666 / 1048576.0 * c.y;
            dz = 0x33333 / 1048576.0 + c.z * (c.x - 10);
        }
        ChaosState s;
        s.kind = c.kind;
        // The coordinates are whole numbers or quarters, so their Q20 forms are exact and add no
        // error.
        s.x = static_cast<int32_t>(c.x * 1048576);
        s.y = static_cast<int32_t>(c.y * 1048576);
        s.z = static_cast<int32_t>(c.z * 1048576);
        const int32_t h = static_cast<int32_t>(std::lround(c.h * 1073741824.0));
        // The expected values use the step as rounded to Q30, so that rounding is not counted as
        // an error of the engine.
        const double hq = h / 1073741824.0;
        chaos_euler_step(s, h);
        // 4e-6 is about four Q20 units, room for the truncation of the fixed-point products.
        EXPECT_NEAR(s.x / 1048576.0, c.x + dx * hq, 4e-6);
        EXPECT_NEAR(s.y / 1048576.0, c.y + dy * hq, 4e-6);
        EXPECT_NEAR(s.z / 1048576.0, c.z + dz * hq, 4e-6);
    }
}

TEST(ChaosRange, LongRunsStayInRangeAndMove) {
    const uint32_t speeds[] = {16462, 131072, 2048000, 65536000};
    for (int32_t kind : {0, 1}) {
        for (uint32_t speed : speeds) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " speed " << speed);
            ChaosState s = started(kind);
            // Starting low at the top and high at 0 lets the first output set both.
            int32_t lo[2] = {kTop, kTop}, hi[2] = {0, 0};
            int at_limit = 0;
            const int blocks = 100000;
            for (int i = 0; i < blocks; ++i) {
                chaos_advance(s, speed, 16);
                // An assertion, so a runaway state ends the test at its first bad sub-block.
                ASSERT_TRUE(within_limit(s)) << "sub-block " << i;
                const int32_t v[2] = {chaos_x_q24(s), chaos_y_q24(s)};
                for (int j = 0; j < 2; ++j) {
                    ASSERT_GE(v[j], 0);
                    ASSERT_LE(v[j], kTop);
                    lo[j] = std::min(lo[j], v[j]);
                    hi[j] = std::max(hi[j], v[j]);
                    // An output exactly at 0 or the top is taken as clamped. The count covers X
                    // and Y together and is only judged for the Lorenz source below top speed.
                    if (v[j] == 0 || v[j] == kTop) ++at_limit;
                }
            }
            // Over 100000 sub-blocks even the slowest speed here crosses the attractor many times.
            for (int j = 0; j < 2; ++j) EXPECT_GT(hi[j] - lo[j], kTop / 4) << (j ? "Y" : "X");
            // The Lorenz scales fit its wings inside 0..1: it only touches the limits at top speed.
            if (kind == 0 && speed <= 2048000) {
                EXPECT_EQ(at_limit, 0);
            }
        }
    }
}

TEST(ChaosRestart, ADivergedStateStartsAgain) {
    struct Case { int32_t x, y, z; };
    // One case per coordinate, each a single unit past the limit and with both signs covered, then
    // all three far out at 1024.0.
    const Case cases[] = {
        {kLimit + 1, 0, 0}, {0, -kLimit - 1, 0}, {0, 0, kLimit + 1}, {1 << 30, 1 << 30, 1 << 30},
    };
    for (int32_t kind : {0, 1}) {
        const ChaosState fresh = started(kind);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " x " << c.x << " y " << c.y << " z " << c.z);
            ChaosState s = fresh;
            s.x = c.x;
            s.y = c.y;
            s.z = c.z;
            chaos_advance(s, 65536000, 16);
            // Equality with a fresh state means that no step remains applied on top of the
            // restart, even at the highest speed.
            EXPECT_TRUE(same(s, fresh));
            EXPECT_GE(chaos_x_q24(s), 0);
            EXPECT_LE(chaos_x_q24(s), kTop);
        }
    }
}

TEST(ChaosRestart, StartIsOneOneOneSettledBy1500Steps) {
    for (int32_t kind : {0, 1}) {
        ChaosState ref;
        ref.kind = kind;
        // 1.0 in Q20 for each coordinate.
        ref.x = ref.y = ref.z = 1 << 20;
        for (int i = 0; i < 1500; ++i) {
            // The step is 0.02 in Q30, so 1500 of them settle the state over 30 time units.
            chaos_euler_step(ref, 0x147ae14);
            // The reference is only valid while it stays within the limits, since chaos_advance
            // would restart a state beyond them.
            ASSERT_TRUE(within_limit(ref));
        }
        EXPECT_TRUE(same(started(kind), ref)) << kind;
    }
}

TEST(ChaosOutput, ScalesAroundTheCentreAndClamps) {
    struct Case { int32_t kind; int32_t value; double scale; };
    // Each scale is Q24 output per 1.0 of state, added to a centre of one half. Lorenz X at 10
    // gives 10 x 420858 + 8388608 = 12597188; 90 passes the top and clamps to 1.0, and Rossler at
    // -40 clamps to 0.
    const Case cases[] = {
        {0, 0, 0x66bfa}, {0, 10 << 20, 0x66bfa}, {0, -(15 << 20), 0x66bfa}, {0, 90 << 20, 0x66bfa},
        {1, 0, 0xebce0}, {1, 5 << 20, 0xebce0},  {1, -(8 << 20), 0xebce0},  {1, -(40 << 20), 0xebce0},
    };
    // Y has its own scale, indexed by kind; the scale in the case table is for X only.
    const double ky[2] = {0x4b588, 0xf6e7b};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " value " << c.value / 1048576.0);
        ChaosState s = started(c.kind);
        s.x = c.value;
        s.y = c.value;
        const double v = c.value / 1048576.0;
        // Whole-number states: the scaled values are exact.
        EXPECT_EQ(chaos_x_q24(s), std::llround(std::clamp(v * c.scale + kTop / 2, 0.0, double(kTop))));
        EXPECT_EQ(chaos_y_q24(s), std::llround(std::clamp(v * ky[c.kind] + kTop / 2, 0.0, double(kTop))));
    }
}

TEST(ChaosPatch, ReadsRateAndSync) {
    // The zeroed patch leaves the second source's sync byte at 0, which the last check reads as
    // off. Distinct rates show that the index picks the right source and that the low byte comes
    // first.
    std::vector<uint8_t> patch(PATCH_BYTES, 0);
    patch[kOffset[CHAOS1_RATE]] = 0x34;
    patch[kOffset[CHAOS1_RATE] + 1] = 0x12;
    patch[kOffset[CHAOS1_SYNC]] = 1;
    patch[kOffset[CHAOS2_RATE]] = 0xcd;
    patch[kOffset[CHAOS2_RATE] + 1] = 0xab;
    const ChaosParams a = chaos_params_from_patch(patch.data(), 0);
    const ChaosParams b = chaos_params_from_patch(patch.data(), 1);
    EXPECT_EQ(a.rate, 0x1234);
    EXPECT_TRUE(a.sync);
    EXPECT_EQ(b.rate, 0xabcd);
    EXPECT_FALSE(b.sync);
}

}  // namespace
