// The effects rack: which slots run, the mono/stereo hand-over, the output meter, and the
// stereo effects' wet/dry gains.
#include <gtest/gtest.h>

#include <cmath>

#include "fx/fx_stereo_mix.h"
#include "fx_rack_support.h"

namespace {

using namespace rack_test;

const PatchFields kAllSlotsEmpty = {{FX_SLOT1, 0}, {FX_SLOT2, 0}, {FX_SLOT3, 0}, {FX_SLOT4, 0},
                                    {FX_SLOT5, 0}, {FX_SLOT6, 0}, {FX_SLOT7, 0}};

enum Output { SAME, CHANGED, LEFT_ONLY };  // SAME: the block as it came in; LEFT_ONLY: the
                                                        // left changed, the right left alone

struct HandOverCase {
    const char* name;
    PatchFields fields;
    bool stereo_in;
    bool stereo_out;
    Output output;
};

// One block through a rack set up from the fields; the right channel starts as a marker that
// a mono result must leave alone.
TEST(FxRack, SlotsSwitchesAndHandOver) {
    const int32_t kMarker = 0x123456;
    const PatchFields kMonoMakers = {{FX_SLOT1, FX_DISTORTION}, {FX_SLOT2, FX_EQ}, {DIST_MODE, 1}, {EQ_ON, 1}};
    PatchFields empty_but_on = kAllSlotsEmpty;
    empty_but_on.insert(empty_but_on.end(), {{DELAY_MODE, 1}, {REVERB_MODE, 2}, {CHORUS_ON, 1}});
    const PatchFields kFilter = {{FX_SLOT6, FX_FILTER}, {FXF_MODE, 1}};
    PatchFields filter_offset = kFilter, filter_moved = kFilter;
    filter_offset.push_back({FXF_STEREO, 60000});
    filter_moved.insert(filter_moved.end(), {{M1_SRC, 3}, {M1_DEST, int32_t(param_table_desc(FXF_STEREO).dest)}, {M1_AMT, 100}});
    const HandOverCase cases[] = {
        {"all slots empty, effects on", empty_but_on, true, true, SAME},
        {"all slots empty, mono", empty_but_on, false, false, SAME},
        {"default slots, every effect off", {}, true, true, SAME},
        {"distortion and EQ keep mono", kMonoMakers, false, false, LEFT_ONLY},
        {"slot types beyond the list", {{FX_SLOT1, 11}, {FX_SLOT2, 200}, {DELAY_MODE, 1}}, false, true, CHANGED},
        {"a delay makes stereo", {{DELAY_MODE, 1}}, false, true, CHANGED},
        {"a reverb makes stereo", {{REVERB_MODE, 1}}, false, true, CHANGED},
        {"a chorus makes stereo", {{CHORUS_ON, 1}}, false, true, CHANGED},
        {"hyper makes stereo", {{FX_SLOT6, FX_HYPER}, {HYPER_ON, 1}}, false, true, CHANGED},
        {"a flanger makes stereo", {{FX_SLOT6, FX_FLANGER}, {FLANGER_ON, 1}}, false, true, CHANGED},
        {"a phaser makes stereo", {{FX_SLOT6, FX_PHASER}, {PHASER_ON, 1}}, false, true, CHANGED},
        {"a delay whose switch is off", {{DELAY_MODE, 0}, {REVERB_MODE, 3}}, false, false, SAME},
        {"the effects filter without a stereo offset", kFilter, false, false, LEFT_ONLY},
        {"the effects filter with a stereo offset", filter_offset, false, true, CHANGED},
        {"the effects filter's offset moved by the matrix", filter_moved, false, true, CHANGED},
    };
    for (const HandOverCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto rack = fresh_rack();
        const Image image(c.fields);
        fx_rack_setup(*rack, image.b, kTempo120);
        std::vector<int32_t> left = sine_block(1000, 0.5 * (1 << 24), 0, 128);
        std::vector<int32_t> right = c.stereo_in ? sine_block(700, 0.25 * (1 << 24), 0, 128) : std::vector<int32_t>(128, kMarker);
        const std::vector<int32_t> left_in = left, right_in = right;
        EXPECT_EQ(fx_rack_process(*rack, left.data(), right.data(), 128, c.stereo_in), c.stereo_out);
        if (c.output == CHANGED || c.output == LEFT_ONLY) {
            EXPECT_NE(left, left_in);
            if (c.output == LEFT_ONLY) EXPECT_EQ(right, right_in);
        } else {
            EXPECT_EQ(left, left_in);
            EXPECT_EQ(right, right_in);
        }
        int32_t peak = 0;
        for (int32_t i = 0; i < 128; ++i) {
            peak = std::max(peak, std::abs(left[size_t(i)]));
            if (c.stereo_out) peak = std::max(peak, std::abs(right[size_t(i)]));
        }
        int32_t live[FX_LIVE_VALUES];
        fx_live(*rack, live);
        EXPECT_EQ(live[13], peak);
        EXPECT_GT(peak, 0);
    }
}

// The compressor's meters reach the rack's live values only while it runs: -100 dB levels and no
// gain when it is off, the OTT's band levels and thresholds and no single-band level when it is on.
TEST(FxRack, CompressorMetersInTheLiveValues) {
    const int32_t kSilence = -100 * 65536;
    for (int32_t on = 0; on < 2; ++on) {
        SCOPED_TRACE(on);
        auto rack = fresh_rack();
        const Image image({{FX_SLOT1, FX_COMPRESSOR}, {OTT_ON, on}, {COMP_OTT, 1}});
        fx_rack_setup(*rack, image.b, kTempo120);
        for (int32_t block = 0; block < 64; ++block) {
            std::vector<int32_t> left = sine_block(1000, 0.5 * (1 << 24), block * 128, 128);
            fx_rack_process(*rack, left.data(), nullptr, 128, false);
        }
        int32_t live[FX_LIVE_VALUES];
        fx_live(*rack, live);
        const CompressorLive comp = compressor_live(rack->fx.compressor, on != 0);
        for (int32_t b = 0; b < 3; ++b) {
            EXPECT_EQ(live[b], comp.band_level[b]);
            EXPECT_EQ(live[3 + b], comp.band_gain[b]);
            EXPECT_EQ(live[6 + b], comp.band_down[b]);
            EXPECT_EQ(live[9 + b], comp.band_up[b]);
        }
        EXPECT_EQ(live[14], kSilence);
        EXPECT_EQ(live[15], 0);
        if (on) EXPECT_GT(live[1], kSilence) << "the mid band hears the 1 kHz tone";
        else EXPECT_EQ(live[1], kSilence);
    }
}

// The live values 16 and 17 are the flanger's and the phaser's LFO phases: synced to one cycle
// a beat at 120 BPM, each moves two cycles a second.
TEST(FxRack, FlangerAndPhaserPhasesInTheLiveValues) {
    auto rack = fresh_rack();
    const Image image({{FX_SLOT6, FX_FLANGER}, {FX_SLOT7, FX_PHASER}, {FLANGER_ON, 1}, {PHASER_ON, 1}, {FLANGER_SYNC, 1},
                       {PHASER_SYNC, 1}, {FLANGER_RATE, 45875}, {PHASER_RATE, 45875}});
    fx_rack_setup(*rack, image.b, kTempo120);
    const double per_block = 128 * 2.0 / kRate * 4294967296.0;
    int32_t before[FX_LIVE_VALUES], after[FX_LIVE_VALUES];
    for (int32_t block = 0; block < 4; ++block) {
        fx_live(*rack, before);
        std::vector<int32_t> left = sine_block(1000, 0.5 * (1 << 24), block * 128, 128), right = left;
        fx_rack_process(*rack, left.data(), right.data(), 128, true);
        fx_live(*rack, after);
        for (int32_t v : {16, 17}) EXPECT_NEAR(double(uint32_t(after[v]) - uint32_t(before[v])), per_block, per_block * 1e-3) << v;
    }
}

// A type in two slots runs once, in the first: the second slot is empty.
TEST(FxRack, RepeatedTypeRunsOnce) {
    const PatchFields delay = {{DELAY_MODE, 1}, {DELAY_MIX, 40000}, {DELAY_SYNC, 0}, {DELAY_TIME_L, 9000}, {DELAY_TIME_R, 9000}};
    std::vector<int32_t> outputs[2];
    for (int32_t twice = 0; twice < 2; ++twice) {
        PatchFields fields = kAllSlotsEmpty;
        fields.insert(fields.end(), delay.begin(), delay.end());
        fields.push_back({FX_SLOT2, FX_DELAY});
        if (twice) fields.push_back({FX_SLOT5, FX_DELAY});
        auto rack = fresh_rack();
        const Image image(fields);
        fx_rack_setup(*rack, image.b, kTempo120);
        for (int32_t block = 0; block < 8; ++block) {
            std::vector<int32_t> left = sine_block(300, 0.5 * (1 << 24), block * 128, 128), right(128);
            fx_rack_process(*rack, left.data(), right.data(), 128, false);
            outputs[twice].insert(outputs[twice].end(), left.begin(), left.end());
        }
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_NE(outputs[0], sine_block(300, 0.5 * (1 << 24), 0, 8 * 128));
}

// The stereo effects' gains: a fresh set-up jumps; otherwise each channel glides on its own, so
// the first sample after a change from dry to wet is still nearly dry.
TEST(FxStereoMix, ChannelsGlideApartUnlessFresh) {
    FxStereoMix m{};
    fx_stereo_mix_gains(m, 0, 32768, 1 << 30, true);
    EXPECT_EQ(fx_stereo_mix_sample(m, 1, 1 << 20, 0), 1 << 20);
    fx_stereo_mix_gains(m, 65535, 32768, 1 << 30, false);
    EXPECT_GT(fx_stereo_mix_sample(m, 0, 1 << 20, 0), (1 << 20) * 0.99);
    for (int32_t i = 0; i < 4000; ++i) fx_stereo_mix_sample(m, 0, 0, 0);
    EXPECT_LT(fx_stereo_mix_sample(m, 0, 1 << 20, 0), (1 << 20) / 1000);
    EXPECT_GT(fx_stereo_mix_sample(m, 1, 1 << 20, 0), (1 << 20) * 0.99);  // the right channel has not moved yet
    fx_stereo_mix_gains(m, 32768, 32768, 1 << 30, true);
    EXPECT_NEAR(fx_stereo_mix_sample(m, 1, 4000000, -2000000), 0.75 * 4000000 - 0.5 * 2000000, 200);
}

}  // namespace
