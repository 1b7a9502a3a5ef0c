// The reverb: the hall's decay time against DECAY, the plate's pre-delay and cuts, bounded
// tails that end at exact zero, and how much of the pool each mode leaves to the filters.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "fx/reverb.h"
#include "fx_rack_support.h"

namespace {

using namespace rack_test;

// `frames` of the reverb's output (wet only unless the fields say otherwise) for an input of
// `input` frames of a full-band signal (a fixed pseudo-random sequence, Q24 `amp`).
std::vector<int32_t> run_reverb(const PatchFields& fields, int32_t input, int32_t frames, double amp = 0.25,
                                std::vector<int32_t>* right_out = nullptr) {
    fx_pool_reset();
    std::unique_ptr<ReverbState> r(new ReverbState());
    PatchFields all = {{REVERB_MIX, 65535}};
    all.insert(all.end(), fields.begin(), fields.end());
    const Image image(all);
    reverb_setup(*r, image.b, true);
    std::vector<int32_t> left(size_t(frames), 0), right(size_t(frames), 0);
    uint32_t seed = 12345;
    for (int32_t i = 0; i < input && i < frames; ++i) {
        seed = seed * 1664525u + 1013904223u;
        left[size_t(i)] = int32_t(amp * (1 << 24) * (int32_t(seed >> 8) / double(1 << 23) - 1.0));
        right[size_t(i)] = left[size_t(i)] / 2;
    }
    for (int32_t at = 0; at < frames; at += 128)
        reverb_process(*r, left.data() + at, right.data() + at, std::min(128, frames - at));
    if (right_out) *right_out = right;
    return left;
}

// The time a 60 dB decay takes, in seconds: twice the time the energy still to come (summed
// backward from the end) takes to fall from 5 dB to 35 dB below its start.
double decay_60db(const std::vector<int32_t>& x) {
    std::vector<double> rest(x.size() + 1, 0.0);
    for (size_t i = x.size(); i-- > 0;) rest[i] = rest[i + 1] + double(x[i]) * x[i];
    size_t a = 0, b = 0;
    while (a < x.size() && rest[a] > rest[0] * std::pow(10.0, -0.5)) ++a;
    b = a;
    while (b < x.size() && rest[b] > rest[0] * std::pow(10.0, -3.5)) ++b;
    return 2.0 * double(b - a) / kRate;
}

double peak(const std::vector<int32_t>& x, size_t from = 0) {
    double p = 0;
    for (size_t i = from; i < x.size(); ++i) p = std::max(p, std::fabs(double(x[i])));
    return p;
}

// DECAY sets the loop gain for a 60 dB decay in 0.1223 x 1024^DECAY seconds over the long
// lines; the all-pass stages lengthen each trip round the loop, so the measured decay is
// somewhat longer than that, and grows about fourfold for each fifth of the knob.
TEST(FxReverb, HallDecayTimeFollowsDecay) {
    const uint32_t knobs[] = {0, 13107, 26214};
    double last = 0;
    for (uint32_t knob : knobs) {
        const double nominal = 0.1223 * std::pow(1024.0, knob / 65535.0);
        const double t = decay_60db(run_reverb({{REVERB_MODE, REVERB_HALL}, {REVERB_SIZE, 0}, {REVERB_DECAY, int32_t(knob)},
                                                {REVERB_HIGH, 0}}, 441, int32_t(kRate * 8)));
        EXPECT_GT(t, nominal) << knob;
        EXPECT_LT(t, 3.5 * nominal) << knob;
        EXPECT_GT(t, last * 2.5) << knob;
        last = t;
    }
}

// Loud full-band input at the longest settings stays bounded; after it stops the plate's tail
// reaches exact zero, and the hall's fades far below it.
TEST(FxReverb, TailsBoundedAndEnding) {
    const PatchFields loud = {{REVERB_SIZE, 65535}, {REVERB_DAMP, 0}, {REVERB_HIGH, 0}, {REVERB_DECAY, 65535}};
    PatchFields plate = loud, hall = loud;
    plate.push_back({REVERB_MODE, REVERB_PLATE});
    hall.push_back({REVERB_MODE, REVERB_HALL});
    hall.push_back({REVERB_DECAY, 20000});
    const std::vector<int32_t> p = run_reverb(plate, int32_t(kRate), int32_t(kRate * 40), 1.0);
    EXPECT_GT(peak(p), 1 << 22);
    EXPECT_LT(peak(p), 16 << 24);
    EXPECT_EQ(peak(p, size_t(kRate * 38)), 0.0);
    const std::vector<int32_t> h = run_reverb(hall, int32_t(kRate), int32_t(kRate * 6), 1.0);
    EXPECT_GT(peak(h), 1 << 22);
    EXPECT_LT(peak(h), 16 << 24);
    EXPECT_LT(peak(h, size_t(kRate * 5)), peak(h) / 1000);
}

// The plate's pre-delay moves its whole answer later by its length; HIGH CUT or LOW CUT at
// full closes its input; the hall's SIZE stops growing at one half.
TEST(FxReverb, PlatePredelayCutsAndHallSize) {
    auto onset = [](const std::vector<int32_t>& x) {  // after the impulse's frame (the dry leak)
        for (size_t i = 1; i < x.size(); ++i)
            if (x[i] != 0) return int32_t(i);
        return -1;
    };
    const PatchFields plate = {{REVERB_MODE, REVERB_PLATE}, {REVERB_DECAY, 0}};
    const int32_t at0 = onset(run_reverb(plate, 1, 20000));
    const int32_t at_half = onset(run_reverb({{REVERB_MODE, REVERB_PLATE}, {REVERB_DECAY, 32768}}, 1, 20000));
    EXPECT_GE(at0, 0);
    EXPECT_NEAR(at_half - at0, 11029 / 4, 1);
    const double open = peak(run_reverb(plate, 4000, 20000));
    EXPECT_GT(open, 1 << 20);
    EXPECT_EQ(peak(run_reverb({{REVERB_MODE, REVERB_PLATE}, {REVERB_HIGH, 65535}}, 4000, 20000), 4000), 0.0);
    EXPECT_LT(peak(run_reverb({{REVERB_MODE, REVERB_PLATE}, {REVERB_LOW, 65535}}, 4000, 20000)), open / 1000);
    const PatchFields half = {{REVERB_MODE, REVERB_HALL}, {REVERB_SIZE, 32768}};
    const PatchFields more = {{REVERB_MODE, REVERB_HALL}, {REVERB_SIZE, 60000}};
    const PatchFields less = {{REVERB_MODE, REVERB_HALL}, {REVERB_SIZE, 20000}};
    EXPECT_EQ(run_reverb(half, 2000, 20000), run_reverb(more, 2000, 20000));
    EXPECT_NE(run_reverb(half, 2000, 20000), run_reverb(less, 2000, 20000));
}

// The hall's set-up at the knobs' ends: the modulation reaches 2 Hz and 2 ms, and at SIZE 0
// each line's delay is 44,117 / 440 samples times its own pitch ratio.
TEST(FxReverb, HallModulationAndDelaysAtTheEnds) {
    fx_pool_reset();
    std::unique_ptr<ReverbState> r(new ReverbState());
    const Image image({{REVERB_MODE, REVERB_HALL}, {REVERB_WIDTH, 65535}, {REVERB_SPIN, 65535}, {REVERB_SIZE, 0}});
    reverb_setup(*r, image.b, true);
    EXPECT_NEAR(r->hall.depth_q16 / 65536.0, 0.002 * kRate, 0.1);
    EXPECT_NEAR(r->hall.rate * kRate / 4294967296.0, 2.0, 0.01);
    const int semitones[HALL_LINES] = {31, 29, 35, 33, 39, 37, 46, 44};
    for (int32_t k = 0; k < HALL_LINES; ++k)
        EXPECT_NEAR(r->hall.delay_q16[k] / 65536.0, 44117.0 / 440 * std::pow(2.0, semitones[k] / 12.0), 0.01) << k;
}

// The pool the filters may borrow follows the reverb that runs: all of it without one, 208
// samples beside HALL, and beside PLATE what its lines and its pre-delay leave.
TEST(FxReverb, PoolLeftToTheFilters) {
    struct Case { const char* name; PatchFields fields; int32_t free; };
    const Case cases[] = {
        {"no reverb", {{REVERB_MODE, REVERB_OFF}}, FX_POOL_SAMPLES},
        {"reverb not in a slot", {{REVERB_MODE, REVERB_HALL}, {FX_SLOT5, FX_EMPTY}}, FX_POOL_SAMPLES},
        {"hall", {{REVERB_MODE, REVERB_HALL}}, 208},
        {"plate without pre-delay", {{REVERB_MODE, REVERB_PLATE}, {REVERB_DECAY, 0}}, FX_POOL_SAMPLES - 29509},
        {"plate, longest pre-delay", {{REVERB_MODE, REVERB_PLATE}, {REVERB_DECAY, 65535}}, FX_POOL_SAMPLES - 29509 - 11264},
    };
    for (const Case& c : cases) {
        auto rack = fresh_rack();
        const Image image(c.fields);
        fx_rack_setup(*rack, image.b, kTempo120);
        EXPECT_EQ(fx_pool_free_part().length, c.free) << c.name;
        EXPECT_EQ(fx_pool_free_part().start + fx_pool_free_part().length, fx_pool + FX_POOL_SAMPLES) << c.name;
    }
}

}  // namespace
