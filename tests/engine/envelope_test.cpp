// Tests of the envelopes and segment curves: stage times, stage changes, curve law, level ranges.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "curve.h"
#include "envelope.h"
#include "synth/param_table.h"

namespace {

constexpr int32_t kOne = 1 << 30;  // 1.0 in Q30
constexpr uint32_t kMaxSamples = 1411764;

// Knob order: attack, hold, decay, sustain, release, curve A, curve D, curve R.
using Knobs = std::array<uint16_t, 8>;
constexpr uint16_t kStraight = 0x8000;

Knobs knobs(uint16_t a, uint16_t h, uint16_t d, uint16_t s, uint16_t r, uint16_t ca = kStraight,
            uint16_t cd = kStraight, uint16_t cr = kStraight) {
    return Knobs{a, h, d, s, r, ca, cd, cr};
}

Envelope make(const Knobs& k) {
    Envelope e;
    env_reset(e);
    env_setup(e, k.data());
    return e;
}

// Steps while the envelope stays in `stage`; returns the samples spent there (the levels go to *out).
uint32_t run_stage(Envelope& e, uint8_t stage, std::vector<int32_t>* out = nullptr) {
    uint32_t n = 0;
    while (e.stage == stage && n < 2 * kMaxSamples) {
        const int32_t v = env_step(e);
        if (out) out->push_back(v);
        ++n;
    }
    return n;
}

// ---- Reference laws, in double precision ----

// The knob stretched to 0..1 (0xffff is exactly 1).
double knob_unit(uint16_t k) { return (k * 16384.0 + (k >> 2) + (k >> 15)) / 1073741824.0; }

// Stage samples: u^5 x 32 s at 44117.647 Hz, rounded down.
uint32_t law_samples(uint16_t k) { return static_cast<uint32_t>(std::floor(std::pow(knob_unit(k), 5) * kMaxSamples)); }

double law_sustain(uint16_t k) { return knob_unit(k) * knob_unit(k); }

struct LawCurve {
    bool straight;
    double log2a;
    double one_minus_b;  // 1 - 2^-|log2 a|
};

LawCurve law_curve(uint16_t k) {
    const double c = 1.0 - knob_unit(k);
    const double dc = c - 0.5;
    if (std::fabs(dc) < std::ldexp(1.0, -16)) return {true, 0, 0};
    const double u = dc < 0 ? c : 1.0 - c;
    const double small = std::max(4 * u * u * u, dc < 0 ? 1e-12 : 2e-12);
    const double rest = 1.0 - 4 * u * u * u;
    const double log2a = dc < 0 ? 2 * (std::log2(small) - std::log2(rest)) : 2 * (std::log2(rest) - std::log2(small));
    const double one_minus_b = 1.0 - std::exp2(-std::fabs(log2a));
    return {one_minus_b <= 1.0 / 127, log2a, one_minus_b};
}

// g(t) = (a^t - a) / (1 - a), t the fraction passed; written so that neither a = 2^-80 nor 2^78 overflows.
double law_g(double t, const LawCurve& c) {
    if (c.straight) return 1.0 - t;
    if (c.log2a < 0) return (std::exp2(c.log2a * t) - std::exp2(c.log2a)) / (1.0 - std::exp2(c.log2a));
    return (1.0 - std::exp2(-c.log2a * (1.0 - t))) / (1.0 - std::exp2(-c.log2a));
}

// ---- Stage times ----

struct TimeCase {
    uint16_t knob;
};
class StageTimeKnob : public ::testing::TestWithParam<TimeCase> {};

TEST_P(StageTimeKnob, EachStageLastsTheKnobsTime) {
    const uint16_t k = GetParam().knob;
    const uint32_t law = law_samples(k);
    const uint32_t law1 = law ? law : 1;  // hold, decay and release last at least one sample
    // The engine's three truncating Q30 products lose under 3 units of u^5, under 0.004 samples:
    // only the final rounding down can land one sample apart.
    // Attack (0 skips it).
    {
        Envelope e = make(knobs(k, 0x8000, 0x8000, 0x8000, 0x8000));
        env_trigger(e, false);
        const uint32_t n = run_stage(e, ENV_ATTACK);
        EXPECT_NEAR(static_cast<double>(n), law, 1.0) << "attack";
        EXPECT_EQ(e.stage, ENV_HOLD);
    }
    // Hold, decay, release.
    {
        Envelope e = make(knobs(0, k, k, 0x8000, k));
        env_trigger(e, false);
        EXPECT_NEAR(run_stage(e, ENV_HOLD), law1, 1.0) << "hold";
        EXPECT_NEAR(run_stage(e, ENV_DECAY), law1, 1.0) << "decay";
        EXPECT_EQ(e.stage, ENV_SUSTAIN);
        for (int i = 0; i < 10; ++i) env_step(e);
        EXPECT_EQ(e.stage, ENV_SUSTAIN);
        env_release(e);
        EXPECT_NEAR(run_stage(e, ENV_RELEASE), law1, 1.0) << "release";
        EXPECT_EQ(e.stage, ENV_IDLE);
        EXPECT_FALSE(env_sounding(e));
    }
}

INSTANTIATE_TEST_SUITE_P(Knobs, StageTimeKnob,
                         ::testing::Values(TimeCase{0}, TimeCase{1}, TimeCase{0x0800}, TimeCase{0x2000},
                                           TimeCase{0x4000}, TimeCase{0x8000}, TimeCase{0xc000},
                                           TimeCase{0xfffe}, TimeCase{0xffff}));

TEST(StageTimes, LandmarkKnobs) {
    // 0x8000 is 1.0 s (44117.6 samples) within the law's rounding (its u is 0.5 + 2^-17, so
    // u^5 x 32 s comes to 44120.99 samples); 65535 is 32.0 s exactly.
    Envelope e = make(knobs(0, 0, 0, 0xffff, 0x8000));
    env_trigger(e, false);
    run_stage(e, ENV_HOLD);
    run_stage(e, ENV_DECAY);
    env_release(e);
    const uint32_t one_second = run_stage(e, ENV_RELEASE);
    EXPECT_NEAR(one_second, 44118.0, 44118 * 1e-4);

    Envelope f = make(knobs(0, 0, 0, 0xffff, 0xffff));
    env_trigger(f, false);
    run_stage(f, ENV_HOLD);
    run_stage(f, ENV_DECAY);
    env_release(f);
    EXPECT_EQ(run_stage(f, ENV_RELEASE), kMaxSamples);  // the voice is free after exactly 32.0 s
    EXPECT_EQ(f.level_q30, 0);
}

TEST(StageTimes, AllTimesZeroReachSustainAfterTwoSamples) {
    Envelope e = make(knobs(0, 0, 0, 0x8000, 0));
    env_trigger(e, false);
    EXPECT_EQ(e.stage, ENV_HOLD);  // attack 0 is skipped
    EXPECT_EQ(env_step(e), kOne);  // one sample of hold
    EXPECT_EQ(e.stage, ENV_DECAY);
    const int32_t sustain = env_step(e);  // one sample of decay, ending at the sustain level
    EXPECT_EQ(e.stage, ENV_SUSTAIN);
    EXPECT_NEAR(sustain, law_sustain(0x8000) * kOne, 2.0);
    EXPECT_EQ(env_step(e), sustain);
    env_release(e);
    EXPECT_EQ(env_step(e), 0);  // one sample of release
    EXPECT_EQ(e.stage, ENV_IDLE);
}

// ---- Sustain ----

TEST(Sustain, FullSustainMakesTheDecayANoOp) {
    Envelope e = make(knobs(0, 0, 0x6000, 0xffff, 0x8000, kStraight, 0xffff));
    env_trigger(e, false);
    run_stage(e, ENV_HOLD);
    std::vector<int32_t> decay;
    run_stage(e, ENV_DECAY, &decay);
    ASSERT_GT(decay.size(), 1000u);
    for (int32_t v : decay) ASSERT_EQ(v, kOne);
    EXPECT_EQ(env_step(e), kOne);
}

TEST(Sustain, ZeroSustainDecaysToSilence) {
    Envelope e = make(knobs(0, 0, 0x6000, 0, 0x8000));
    env_trigger(e, false);
    run_stage(e, ENV_HOLD);
    std::vector<int32_t> decay;
    run_stage(e, ENV_DECAY, &decay);
    EXPECT_EQ(decay.back(), 0);
    EXPECT_EQ(e.stage, ENV_SUSTAIN);
    EXPECT_TRUE(env_sounding(e));  // silent, but held until released
    EXPECT_EQ(env_step(e), 0);
}

TEST(Sustain, ChangeDuringDecayIsTakenAtOnce) {
    Knobs k = knobs(0, 0, 0x5000, 0x8000, 0x8000);
    Envelope e = make(k);
    env_trigger(e, false);
    run_stage(e, ENV_HOLD);
    const uint32_t n = law_samples(0x5000);
    for (uint32_t i = 0; i < n / 2; ++i) env_step(e);
    k[3] = 0;  // sustain to 0: the rest of the (straight) decay heads for silence
    env_setup(e, k.data());
    const uint32_t next = n / 2 + 1;
    EXPECT_NEAR(env_step(e), kOne * (1.0 - static_cast<double>(next) / n), 2.0);
    run_stage(e, ENV_DECAY);
    EXPECT_EQ(e.level_q30, 0);
    // And in sustain the level moves to a new sustain at once.
    k[3] = 0xffff;
    env_setup(e, k.data());
    EXPECT_EQ(env_step(e), kOne);
}

TEST(Sustain, ChangeDuringReleaseWaitsForTheNextTrigger) {
    Knobs k = knobs(0, 0, 0x2000, 0x8000, 0x5000);
    Envelope with = make(k), without = make(k);
    for (Envelope* e : {&with, &without}) {
        env_trigger(*e, false);
        run_stage(*e, ENV_HOLD);
        run_stage(*e, ENV_DECAY);
        env_release(*e);
        for (int i = 0; i < 100; ++i) env_step(*e);
    }
    Knobs changed = k;
    changed[3] = 0xffff;
    env_setup(with, changed.data());
    env_setup(without, k.data());
    EXPECT_EQ(with.sustain_q30, without.sustain_q30);  // the old sustain level stays
    std::vector<int32_t> a, b;
    run_stage(with, ENV_RELEASE, &a);
    run_stage(without, ENV_RELEASE, &b);
    EXPECT_EQ(a, b);
    // The next note takes the new sustain.
    env_trigger(with, false);
    run_stage(with, ENV_HOLD);
    run_stage(with, ENV_DECAY);
    EXPECT_EQ(with.level_q30, kOne);
}

// ---- Triggering and releasing ----

TEST(Trigger, RetriggerDuringReleaseStartsFromTheLevelOnlyWithLegato) {
    const Knobs k = knobs(0x4000, 0, 0, 0xc000, 0x6000);
    const uint32_t attack = law_samples(0x4000);
    for (bool legato : {true, false}) {
        Envelope e = make(k);
        env_trigger(e, false);
        run_stage(e, ENV_ATTACK);
        run_stage(e, ENV_HOLD);
        run_stage(e, ENV_DECAY);
        env_release(e);
        for (int i = 0; i < 500; ++i) env_step(e);
        const int32_t at = e.level_q30;
        ASSERT_GT(at, kOne / 4);
        env_trigger(e, legato);
        EXPECT_EQ(e.stage, ENV_ATTACK);
        const double start = legato ? at : 0.0;
        std::vector<int32_t> rise;
        run_stage(e, ENV_ATTACK, &rise);
        ASSERT_EQ(rise.size(), attack);
        for (uint32_t i = 0; i < rise.size(); i += 97)  // a straight rise from the start to 1.0
            ASSERT_NEAR(rise[i], start + (kOne - start) * (i + 1.0) / attack, 2.0) << "legato " << legato << " i " << i;
        EXPECT_EQ(rise.back(), kOne);
    }
}

TEST(Trigger, RetriggerFromEveryStageRestartsTheAttack) {
    for (uint8_t stage : {ENV_ATTACK, ENV_HOLD, ENV_DECAY, ENV_SUSTAIN, ENV_RELEASE}) {
        Envelope e = make(knobs(0x3000, 0x3000, 0x3000, 0x8000, 0x3000));
        env_trigger(e, false);
        while (e.stage != stage) {
            if (e.stage == ENV_SUSTAIN) env_release(e);
            else env_step(e);
        }
        for (int i = 0; i < 5; ++i) env_step(e);
        const int32_t at = e.level_q30;
        env_trigger(e, true);
        EXPECT_EQ(e.stage, ENV_ATTACK) << int(stage);
        EXPECT_GE(env_step(e), at) << int(stage);
    }
}

TEST(Release, FromEveryStageButIdle) {
    const uint32_t release = law_samples(0x3800);
    for (uint8_t stage : {ENV_ATTACK, ENV_HOLD, ENV_DECAY, ENV_SUSTAIN}) {
        Envelope e = make(knobs(0x3000, 0x3000, 0x3000, 0x8000, 0x3800));
        env_trigger(e, false);
        while (e.stage != stage) env_step(e);
        for (int i = 0; i < 5; ++i) env_step(e);
        const int32_t at = e.level_q30;
        env_release(e);
        EXPECT_EQ(e.stage, ENV_RELEASE) << int(stage);
        std::vector<int32_t> fall;
        const uint32_t n = run_stage(e, ENV_RELEASE, &fall);
        EXPECT_EQ(n, release) << int(stage);
        EXPECT_NEAR(fall[0], at * (release - 1.0) / release, 2.0) << int(stage);  // straight from the level
        EXPECT_EQ(fall.back(), 0);
        EXPECT_EQ(e.stage, ENV_IDLE);
    }
    Envelope idle = make(knobs(0x3000, 0x3000, 0x3000, 0x8000, 0x3800));
    env_release(idle);
    EXPECT_EQ(idle.stage, ENV_IDLE);
    EXPECT_EQ(env_step(idle), 0);
}

TEST(Release, ASecondReleaseDoesNotRestartIt) {
    const uint32_t release = law_samples(0x3800);
    Envelope e = make(knobs(0, 0, 0, 0xffff, 0x3800));
    env_trigger(e, false);
    env_step(e);
    env_step(e);
    env_release(e);
    for (uint32_t i = 0; i < release / 2; ++i) env_step(e);
    env_release(e);
    EXPECT_EQ(release / 2 + run_stage(e, ENV_RELEASE), release);
}

TEST(Release, FastReleaseReachesZeroInItsLength) {
    struct Case {
        bool from_long_release;
        uint32_t samples;
    };
    for (Case c : {Case{false, 64}, Case{true, 64}, Case{false, 1}, Case{false, 0}}) {
        Envelope e = make(knobs(0, 0, 0, 0xc000, 0xffff, 0, 0, 0xffff));
        env_trigger(e, false);
        env_step(e);
        env_step(e);
        if (c.from_long_release) {
            env_release(e);
            for (int i = 0; i < 1000; ++i) env_step(e);
        }
        const int32_t at = e.level_q30;
        ASSERT_GT(at, 0);
        env_fast_release(e, c.samples);
        std::vector<int32_t> fall;
        run_stage(e, ENV_RELEASE, &fall);
        const uint32_t n = c.samples ? c.samples : 1;
        ASSERT_EQ(fall.size(), n);
        for (uint32_t i = 0; i < n; ++i) EXPECT_NEAR(fall[i], at * (n - 1.0 - i) / n, 2.0) << i;
        EXPECT_EQ(fall.back(), 0);
        EXPECT_EQ(e.stage, ENV_IDLE);
    }
    Envelope idle = make(knobs(0, 0, 0, 0xc000, 0xffff));
    env_fast_release(idle, 64);
    EXPECT_EQ(idle.stage, ENV_IDLE);
}

// ---- Curves ----

// A whole envelope: attack from 0, hold, decay to the sustain, release from the sustain.
struct Levels {
    std::vector<int32_t> attack, decay, release;
};

Levels run_all(const Knobs& k) {
    Envelope e = make(k);
    Levels r;
    env_trigger(e, false);
    run_stage(e, ENV_ATTACK, &r.attack);
    run_stage(e, ENV_HOLD);
    run_stage(e, ENV_DECAY, &r.decay);
    env_release(e);
    run_stage(e, ENV_RELEASE, &r.release);
    return r;
}

TEST(Curve, CentreKnobIsAStraightLine) {
    for (uint16_t curve : {uint16_t{0x8000}, uint16_t{0x7fff}}) {
        // Attack 0 -> 1, decay 1 -> 0, release from 1.0 (sustain 0xffff with a zero decay).
        const Levels r = run_all(knobs(0x8000, 0, 0x7000, 0, 0, curve, curve, curve));
        const Levels rel = run_all(knobs(0, 0, 0, 0xffff, 0x6000, curve, curve, curve));
        const struct {
            const std::vector<int32_t>* levels;
            bool rising;
        } segs[] = {{&r.attack, true}, {&r.decay, false}, {&rel.release, false}};
        for (const auto& s : segs) {
            const double n = static_cast<double>(s.levels->size());
            ASSERT_GT(n, 1000);
            for (size_t i = 0; i < s.levels->size(); ++i) {
                const double done = (i + 1) / n;
                const double line = kOne * (s.rising ? done : 1.0 - done);
                ASSERT_NEAR((*s.levels)[i], line, 1.0) << "curve " << curve << " i " << i;
            }
        }
    }
}

bool monotonic(const std::vector<int32_t>& v, bool rising) {
    for (size_t i = 1; i < v.size(); ++i)
        if (rising ? v[i] < v[i - 1] : v[i] > v[i - 1]) return false;
    return true;
}

bool in_range(const std::vector<int32_t>& v) {
    for (int32_t x : v)
        if (x < 0 || x > kOne) return false;
    return true;
}

TEST(Curve, ExtremeKnobsStayInRangeAndMonotonic) {
    for (uint16_t curve : {uint16_t{0}, uint16_t{1}, uint16_t{0xfffe}, uint16_t{0xffff}}) {
        for (uint16_t time : {uint16_t{0}, uint16_t{0x1000}, uint16_t{0x1400}, uint16_t{0x1800}, uint16_t{0x2000}, uint16_t{0x8000},
                              uint16_t{0xffff}}) {
            const Levels r = run_all(knobs(time, 0, time, 0x9000, time, curve, curve, curve));
            EXPECT_TRUE(in_range(r.attack) && in_range(r.decay) && in_range(r.release)) << curve << " " << time;
            EXPECT_TRUE(monotonic(r.attack, true)) << curve << " " << time;
            EXPECT_TRUE(monotonic(r.decay, false)) << curve << " " << time;
            EXPECT_TRUE(monotonic(r.release, false)) << curve << " " << time;
            if (!r.attack.empty()) {
                EXPECT_EQ(r.attack.back(), kOne);
            }
            EXPECT_EQ(r.release.back(), 0);
        }
    }
}

TEST(Curve, ExtremeKnobsGiveTheTwoExtremeShapes) {
    // Halfway through a decay from 1.0 to 0: knob 65535 (a = 2^-79.7) has fallen to 2^-40 of
    // the way, knob 0 (a = 2^77.7) has hardly begun, 2^-39 short of 1.0.
    const Levels fast = run_all(knobs(0x2000, 0, 0x4000, 0, 0x2000, 0xffff, 0xffff, 0xffff));
    const Levels late = run_all(knobs(0x2000, 0, 0x4000, 0, 0x2000, 0, 0, 0));
    const size_t half = fast.decay.size() / 2 - 1;
    ASSERT_EQ(fast.decay.size(), late.decay.size());
    EXPECT_LE(fast.decay[half], 2);
    EXPECT_GE(late.decay[half], kOne - 4);
    // The attack mirrors it: 65535 rises at once, 0 at the very end.
    EXPECT_GE(fast.attack[fast.attack.size() / 2 - 1], kOne - 2);
    EXPECT_LE(late.attack[late.attack.size() / 2 - 1], 4);
}

TEST(Curve, ShapeConstantsFollowTheLaw) {
    // log2 a is built from log2 of Q30 values (each within a Q24 unit of the truth): 3 log2 u
    // and log2 (1 - 4u^3), doubled, so within 10 Q24 units (6e-7); b = 2^-|log2 a| then moves by
    // at most ln 2 x 6e-7 (4e-7) plus its Q30 rounding, inside 1e-6; 1/(1-b) follows from b.
    int curved = 0;
    for (uint32_t k = 0; k <= 0xffff; ++k) {
        const LawCurve law = law_curve(static_cast<uint16_t>(k));
        const CurveShape s = curve_from_knob(static_cast<uint16_t>(k));
        if (std::fabs(law.one_minus_b - 1.0 / 127) < 1e-6) continue;  // rounding decides at the border
        if (law.straight) {
            ASSERT_EQ(s.mode, CURVE_STRAIGHT) << k;
            continue;
        }
        ++curved;
        ASSERT_EQ(s.mode, law.log2a < 0 ? CURVE_FALL_FAST : CURVE_FALL_LATE) << k;
        ASSERT_NEAR(s.log2a_q24 / 16777216.0, law.log2a, 10.0 / 16777216) << k;
        ASSERT_NEAR(s.log2a_q16 / 65536.0, law.log2a, 1.1 / 65536) << k;  // truncated to Q16
        ASSERT_NEAR(s.b_q30 / 1073741824.0, 1.0 - law.one_minus_b, 1e-6) << k;
        const double inv = 1.0 / law.one_minus_b;  // b within 1e-6 puts 1/(1-b) within inv^2 x 1e-6
        ASSERT_NEAR(s.inv_q24 / 16777216.0, inv, inv * inv * 1e-6 + 1e-7) << k;
    }
    EXPECT_GT(curved, 65000);
    EXPECT_EQ(curve_from_knob(0x8000).mode, CURVE_STRAIGHT);
    EXPECT_EQ(curve_from_knob(0x7fff).mode, CURVE_STRAIGHT);
    const CurveShape x = curve_extreme();
    EXPECT_NEAR(x.log2a_q16 / 65536.0, -275.04, 0.01);
    EXPECT_EQ(x.b_q30, 0u);
    EXPECT_EQ(x.inv_q24, 1u << 24);
}

// A decay from 1.0 to 0 with curve knob `curve` over the samples of time knob `time`, against g.
// Tolerance: log2 a is within 10 Q24 units (6e-7) of the law and g moves by at most 0.18 per unit of
// log2 a (|dg/d ln a| <= 1/4), about 1.1e-7; 1/(1-b) in Q24 scales g by at most 2^-24 (6e-8); the
// running power drifts by under 2^-30 x |ln a| of itself over a segment (5e-8 at most, where
// 1/(1-b) is 1) and is read in Q30 (2 units). Together under 2.5e-7 of full scale: 2^-21 (5e-7)
// leaves a factor of two.
struct LawCase {
    uint16_t curve;
    uint16_t time;
};
class CurveLaw : public ::testing::TestWithParam<LawCase> {};

TEST_P(CurveLaw, SegmentFollowsTheLaw) {
    const LawCase c = GetParam();
    const LawCurve law = law_curve(c.curve);
    ASSERT_FALSE(law.straight);
    const double tol = std::ldexp(1.0, -21) * kOne;
    const Levels r = run_all(knobs(c.time, 0, c.time, 0, 0, c.curve, c.curve, c.curve));
    const Levels rel = run_all(knobs(0, 0, 0, 0xffff, c.time, c.curve, c.curve, c.curve));
    const double n = static_cast<double>(r.decay.size());
    ASSERT_EQ(n, law_samples(c.time));
    ASSERT_EQ(r.attack.size(), r.decay.size());
    ASSERT_EQ(rel.release.size(), r.decay.size());
    double worst = 0;
    for (size_t i = 0; i < r.decay.size(); ++i) {
        const double g = kOne * law_g((i + 1) / n, law);
        worst = std::max(worst, std::fabs(r.decay[i] - g));
        worst = std::max(worst, std::fabs(rel.release[i] - g));
        worst = std::max(worst, std::fabs(r.attack[i] - (kOne - g)));
    }
    EXPECT_LE(worst, tol) << "curve " << c.curve << " time " << c.time;
}

INSTANTIATE_TEST_SUITE_P(
    Knobs, CurveLaw,
    ::testing::Values(LawCase{0, 0x1800}, LawCase{0, 0x8000}, LawCase{0x1000, 0x8000}, LawCase{0x4000, 0x6000},
                      LawCase{0x6666, 0x8000}, LawCase{0x7fe9, 0xffff}, LawCase{0x8016, 0xffff},
                      LawCase{0x8100, 0x8000}, LawCase{0x9999, 0x3000}, LawCase{0xc000, 0x8000},
                      LawCase{0xf000, 0xc000}, LawCase{0xffff, 0x1800}, LawCase{0xffff, 0x8000},
                      LawCase{0xffff, 0xffff}));

// ---- Skipping constant stretches ----

TEST(Skip, ConstantStretchesSkipLikeStepping) {
    // A long hold, then a decay towards 1.0 with a strong curve; part way through the decay the
    // sustain drops, and the skipped envelope must carry on as the stepped one does.
    Knobs k = knobs(0x2000, 0x4000, 0x6000, 0xffff, 0x3000, 0x8000, 0xf000, 0x8000);
    Envelope stepped = make(k), skipped = make(k);
    env_trigger(stepped, false);
    env_trigger(skipped, false);
    EXPECT_EQ(env_constant_for(skipped), 0u);  // attack
    const uint32_t hold = law_samples(0x4000), decay = law_samples(0x6000);
    uint32_t t = 0, skips = 0;
    const uint32_t change_at = law_samples(0x2000) + hold + decay / 3;
    while (t < change_at) {
        if (env_constant_for(skipped) > 16 && t + 16 <= change_at) {
            env_skip(skipped, 16);
            for (int i = 0; i < 16; ++i) env_step(stepped);
            t += 16;
            ++skips;
        } else {
            ASSERT_EQ(env_step(skipped), env_step(stepped)) << t;
            ++t;
        }
        ASSERT_EQ(skipped.stage, stepped.stage) << t;
        ASSERT_EQ(skipped.level_q30, stepped.level_q30) << t;
    }
    EXPECT_GT(skips, (hold + decay / 3) / 16 - 4);
    ASSERT_EQ(skipped.stage, ENV_DECAY);
    k[3] = 0x4000;
    env_setup(stepped, k.data());
    env_setup(skipped, k.data());
    EXPECT_EQ(env_constant_for(skipped), 0u);
    // Both run the same power; the skipped one recomputed it where it stands, the stepped one
    // reached it by products, which drift by under 2^-30 x |ln a| (14 units): within 16.
    while (stepped.stage == ENV_DECAY) {
        const int32_t a = env_step(stepped), b = env_step(skipped);
        ASSERT_NEAR(a, b, 16.0) << t++;
    }
    EXPECT_EQ(skipped.stage, ENV_SUSTAIN);
    EXPECT_EQ(env_constant_for(skipped), 0xffffffffu);
    env_release(skipped);
    EXPECT_EQ(env_constant_for(skipped), 0u);
}

TEST(Skip, HoldSkipEndsOnTheStageBoundary) {
    Envelope e = make(knobs(0, 0x2000, 0x2000, 0x8000, 0x2000));
    env_trigger(e, false);
    EXPECT_EQ(env_constant_for(e), 0u) << "with no attack the hold's first step lifts the level from 0";
    EXPECT_EQ(env_step(e), kOne);
    const uint32_t n = env_constant_for(e);
    EXPECT_EQ(n, law_samples(0x2000) - 1);
    env_skip(e, n);
    EXPECT_EQ(e.stage, ENV_DECAY);
    EXPECT_LT(env_step(e), kOne);
}

// ---- Patch ----

TEST(Patch, KnobsAreReadLittleEndianAtEachEnvelopesOffset) {
    const Knobs k = knobs(0x1234, 0x2345, 0x3456, 0x9abc, 0x4567, 0x6000, 0xa000, 0xc000);
    for (int32_t offset : {OFFSET_E1_ATTACK, OFFSET_E2_ATTACK, OFFSET_E3_ATTACK}) {
        std::vector<uint8_t> patch(300, 0xee);
        for (int i = 0; i < 8; ++i) {
            patch[offset + 2 * i] = static_cast<uint8_t>(k[i] & 0xff);
            patch[offset + 2 * i + 1] = static_cast<uint8_t>(k[i] >> 8);
        }
        Envelope from_patch;
        env_reset(from_patch);
        env_setup_from_patch(from_patch, patch.data(), offset);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(from_patch.params[i], k[i]) << offset << " " << i;
        Envelope direct = make(k);
        env_trigger(from_patch, false);
        env_trigger(direct, false);
        for (int i = 0; i < 3000; ++i) ASSERT_EQ(env_step(from_patch), env_step(direct)) << offset << " " << i;
    }
    EXPECT_EQ(OFFSET_E1_ATTACK, 210);
    EXPECT_EQ(OFFSET_E2_ATTACK, 226);
    EXPECT_EQ(OFFSET_E3_ATTACK, 242);
}

}  // namespace
