// The delay: its times free and synced, the echo an impulse gives against sw_delay_ms, the
// feedback split between unequal sides, the routings, and tails that end at exact zero.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine_fixture.h"
#include "fx/delay.h"
#include "fx_rack_support.h"
#include "synth/edit_state.h"

namespace {

using namespace rack_test;

struct DelayRun {
    std::unique_ptr<DelayState> d{new DelayState()};
    std::vector<int32_t> left, right;
    // Sets up fresh from the image and runs `frames` of an impulse (Q24 `amp`) into the left
    // (and, when `both`, the right) channel, in blocks of 128.
    DelayRun(const uint8_t* image, int32_t frames, int32_t amp = 1 << 23, bool both = false) {
        delay_setup(*d, image, kTempo120, true);
        left.assign(size_t(frames), 0);
        right.assign(size_t(frames), 0);
        left[0] = amp;
        if (both) right[0] = amp;
        for (int32_t at = 0; at < frames; at += 128)
            delay_process(*d, left.data() + at, right.data() + at, std::min(128, frames - at));
    }
};

// The first sample from `from` on that is not 0. The wet-only mix still lets 2^-15 of the dry
// impulse through at frame 0, so echoes are looked for from frame 1.
int32_t first_nonzero(const std::vector<int32_t>& x, int32_t from = 1) {
    for (size_t i = size_t(from); i < x.size(); ++i)
        if (x[i] != 0) return int32_t(i);
    return -1;
}

double peak_between(const std::vector<int32_t>& x, int32_t a, int32_t b) {
    double p = 0;
    for (int32_t i = a; i < b; ++i) p = std::max(p, std::fabs(double(x[size_t(i)])));
    return p;
}

const PatchFields kWetOnly = {{DELAY_MODE, DELAY_NORMAL}, {DELAY_MIX, 65535}, {DELAY_FEEDBACK, 0}};

TEST(FxDelay, TimesFreeAndSynced) {
    struct Case { const char* name; PatchFields fields; int32_t side; int32_t samples; };
    const Case cases[] = {
        {"free, knob 0", {{DELAY_SYNC, 0}, {DELAY_TIME_L, 0}}, 0, 1},
        {"free, knob full", {{DELAY_SYNC, 0}, {DELAY_TIME_L, 65535}}, 0, 22056},
        {"free, right knob", {{DELAY_SYNC, 0}, {DELAY_TIME_R, 32768}}, 1, 1376},
        {"linked: the right follows the left", {{DELAY_SYNC, 0}, {DELAY_LINK, 1}, {DELAY_TIME_L, 65535}, {DELAY_TIME_R, 0}}, 1, 22056},
        {"synced two beats, limited", {{DELAY_SYNC, 1}, {DELAY_TIME_L, 65535}}, 0, DELAY_MAX_SAMPLES},
    };
    for (const Case& c : cases) {
        const Image image(c.fields);
        EXPECT_EQ(delay_samples(image.b, kTempo120, c.side), c.samples) << c.name;
    }
    // Each synced step at 120 BPM against its length in beats (a beat is half a second).
    const double beats[18] = {1 / 24.0, 3 / 64.0, 1 / 16.0, 1 / 12.0, 3 / 32.0, 1 / 8.0, 1 / 6.0, 3 / 16.0, 1 / 4.0,
                              1 / 3.0,  3 / 8.0,  1 / 2.0,  2 / 3.0,  3 / 4.0,  1.0,     4 / 3.0, 3 / 2.0,  2.0};
    for (int32_t i = 0; i < 18; ++i) {
        const Image image({{DELAY_SYNC, 1}, {DELAY_TIME_L, i * 65535 / 17}});
        const double want = std::min(beats[i] * kRate / 2 - 2, double(DELAY_MAX_SAMPLES));
        EXPECT_NEAR(delay_samples(image.b, kTempo120, 0), want, 2.0) << "step " << i;
    }
}

// The first echo of an impulse, wet only, comes the delay's time later; sw_delay_ms reports that
// time from the edited patch.
TEST_F(Engine, DelayEchoMatchesReportedTime) {
    for (int32_t knob : {20000, 45000, 60000}) {
        sw_set_value(DELAY_SYNC, 0);
        sw_set_value(DELAY_TIME_L, knob);
        sw_set_value(DELAY_TIME_R, 65535 - knob / 2);
        Image image;
        for (int32_t i = 0; i < PATCH_BYTES; ++i) image.b[i] = edit().image[i];
        for (const PatchField& f : kWetOnly) image.set(f.param, f.value);
        const DelayRun run(image.b, 24000, 1 << 23, true);
        const int32_t left = first_nonzero(run.left), right = first_nonzero(run.right);
        EXPECT_EQ(sw_delay_ms(0), int32_t(std::floor(left * 1000.0 / kRate))) << knob;
        EXPECT_EQ(sw_delay_ms(1), int32_t(std::floor(right * 1000.0 / kRate))) << knob;
        EXPECT_NE(left, right);
    }
}

// Unequal sides: the longer one gets the smaller feedback, so both decay alike in time.
TEST(FxDelay, FeedbackSplitBetweenUnequalSides) {
    const Image image({{DELAY_MODE, DELAY_NORMAL}, {DELAY_SYNC, 1}, {DELAY_TIME_L, 8 * 65535 / 17},
                       {DELAY_TIME_R, 5 * 65535 / 17}, {DELAY_FEEDBACK, 32768}});
    std::unique_ptr<DelayState> d(new DelayState());
    delay_setup(*d, image.b, kTempo120, true);
    const double ratio = double(delay_samples(image.b, kTempo120, 0)) / delay_samples(image.b, kTempo120, 1);
    EXPECT_NEAR(ratio, 2.0, 0.001);
    EXPECT_NEAR(d->ch[1].feedback_q24 / double(1 << 24), 0.5, 0.0001);
    EXPECT_NEAR(d->ch[0].feedback_q24 / double(1 << 24), std::pow(0.5, ratio), 0.0005);
    // Little feedback and sides far apart: the long side's power comes out nil, never larger.
    for (int32_t knob : {10000, 13000, 16000, 65535}) {
        const Image far({{DELAY_MODE, DELAY_NORMAL}, {DELAY_SYNC, 0}, {DELAY_TIME_L, 0}, {DELAY_TIME_R, knob},
                         {DELAY_FEEDBACK, 1}});
        delay_setup(*d, far.b, kTempo120, true);
        EXPECT_EQ(d->ch[1].feedback_q24, 0) << knob;
        EXPECT_EQ(d->ch[0].feedback_q24, 256) << knob;
    }
}

// With feedback the echoes repeat at the delay's period, each weaker than the one before, and
// the tail of a silent input dies to exact zero.
TEST(FxDelay, FeedbackDecaysToExactZero) {
    const Image image({{DELAY_MODE, DELAY_NORMAL}, {DELAY_MIX, 65535}, {DELAY_FEEDBACK, 45000},
                       {DELAY_SYNC, 0}, {DELAY_TIME_L, 30000}, {DELAY_TIME_R, 30000}});
    const int32_t t = delay_samples(image.b, kTempo120, 0);
    const DelayRun run(image.b, 200000);
    double last = peak_between(run.left, 1, t + t / 2);
    EXPECT_GT(last, 1e5);
    for (int32_t k = 2; k <= 5; ++k) {
        const double echo = peak_between(run.left, k * t - t / 2, k * t + t / 2);
        EXPECT_LT(echo, last * 0.8) << "echo " << k;
        EXPECT_GT(echo, last * 0.2) << "echo " << k;
        last = echo;
    }
    EXPECT_EQ(first_nonzero(run.left, 190000), -1);
    EXPECT_EQ(first_nonzero(run.right), -1);  // nothing crosses to the right in NORMAL
}

// PING-PONG: a left impulse echoes left after the left time, then right after both times.
// TAP: the pre-delay and the loop add up, and both outputs carry the same echo.
TEST(FxDelay, PingPongAndTapRoutings) {
    const PatchFields times = {{DELAY_MIX, 65535}, {DELAY_FEEDBACK, 0}, {DELAY_SYNC, 0},
                               {DELAY_TIME_L, 30000}, {DELAY_TIME_R, 40000}};
    Image ping(times), tap(times);
    ping.set(DELAY_MODE, DELAY_PING_PONG);
    tap.set(DELAY_MODE, DELAY_TAP);
    const int32_t tl = delay_samples(ping.b, kTempo120, 0), tr = delay_samples(ping.b, kTempo120, 1);
    const DelayRun p(ping.b, 20000);
    EXPECT_EQ(first_nonzero(p.left), tl);
    EXPECT_EQ(first_nonzero(p.right), tl + tr);  // the right line takes the left's filtered echo
    EXPECT_EQ(first_nonzero(p.left, tl + 2000), -1);  // no feedback: one bounce only
    const DelayRun t(tap.b, 20000);
    EXPECT_EQ(first_nonzero(t.left), tl + tr);
    EXPECT_EQ(std::vector<int32_t>(t.left.begin() + 1, t.left.end()), std::vector<int32_t>(t.right.begin() + 1, t.right.end()));
}

}  // namespace
