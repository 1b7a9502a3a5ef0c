// The mono-to-stereo hand-over: after an effect ran on the left channel alone, copying its
// left-channel state to the right makes the right channel start where the left one is.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fx/compressor.h"
#include "fx/distortion.h"
#include "fx/eq.h"
#include "fx_test_support.h"

namespace {

using fx_test::FxPatch;
using fx_test::Signal;

// One effect as the rack sees it: set-up, processing and the copy, on a state of its own.
struct Effect {
    std::string name;
    osc_test::PatchFields fields;
    std::function<void(const uint8_t*)> setup;
    std::function<void(int32_t*, int32_t*, int32_t)> process;
    std::function<void()> copy;
};

template <typename State>
Effect effect(std::string name, osc_test::PatchFields fields, State& st,
              void (*setup)(State&, const uint8_t*, uint64_t, bool),
              void (*process)(State&, int32_t*, int32_t*, int32_t), void (*copy)(State&)) {
    st = State{};
    return {std::move(name), std::move(fields), [&st, setup](const uint8_t* image) { setup(st, image, 0, true); },
            [&st, process](int32_t* l, int32_t* r, int32_t n) { process(st, l, r, n); }, [&st, copy]() { copy(st); }};
}

// Mono blocks, then the same signal on both channels: with the copy the two outputs are the same
// from the first stereo frame; without it the right channel starts from cleared memories.
TEST(EffectChannelCopy, RightStartsWhereLeftIs) {
    static DistState dist;
    static CompressorState single, ott;
    static EqState eq;
    const std::vector<Effect> effects = {
        effect("distortion", {{DIST_MODE, DIST_TUBE}, {DIST_DRIVE, 40000}, {DIST_FILTER, DIST_FILTER_PRE}, {DIST_BW, 60000}},
               dist, dist_setup, dist_process, dist_copy_left_to_right),
        effect("single-band compressor", {{COMP_OTT, 0}, {OTT_THRESH, 50000}}, single, compressor_setup,
               compressor_process, compressor_copy_left_to_right),
        effect("OTT", {{COMP_OTT, 1}}, ott, compressor_setup, compressor_process, compressor_copy_left_to_right),
        effect("EQ", {{EQ_TYPE1, 1}, {EQ_GAIN1, 60000}, {EQ_RES1, 60000}}, eq, eq_setup, eq_process,
               eq_copy_left_to_right),
    };
    for (const Effect& e : effects)
        for (bool copied : {true, false}) {
            const FxPatch p(e.fields);
            e.setup(p.b);
            Signal mono = fx_test::sine(1024, 180, 0.6);
            fx_test::run_blocks(e.process, mono);
            if (copied) e.copy();
            Signal left = fx_test::sine(256, 180, 0.6), right = left;
            fx_test::run_blocks(e.process, left, &right);
            EXPECT_EQ(left == right, copied) << e.name << (copied ? " with" : " without") << " the copy";
        }
}

}  // namespace
