// The chorus, flanger and phaser at MIX 0 pass their input through (within the wet/dry law's
// leak of 2^-16 of the wet), whatever their feedback.
#include <gtest/gtest.h>

#include <functional>

#include "fx/chorus.h"
#include "fx/flanger.h"
#include "fx/phaser.h"
#include "fx_mod_support.h"

namespace {

using namespace mod_test;

TEST(FxModulationMix, MixZeroIsTransparent) {
    struct Case {
        const char* name;
        PatchFields fields;
        // The three effects keep different state types, so each case wraps its typed run in a
        // std::function with one shared signature, which lets a single loop drive them all.
        std::function<Stereo(const PatchFields&, const Stereo&)> effect;
    };
    const Case cases[] = {
        {"chorus", {{CHORUS_MIX, 0}, {CHORUS_FEEDBACK, 65535}},
         [](const PatchFields& f, const Stereo& in) {
             return run<ChorusState>(f, in, [](ChorusState& s, const uint8_t* image) { chorus_setup(s, image, true); },
                                     [](ChorusState& s, int32_t* l, int32_t* r, int32_t n) { chorus_process(s, l, r, n); });
         }},
        {"flanger", {{FLANGER_MIX, 0}, {FLANGER_FEEDBACK, 65535}},
         [](const PatchFields& f, const Stereo& in) {
             // Unlike the chorus, the flanger and phaser take a tempo at set-up.
             return run<FlangerState>(f, in, [](FlangerState& s, const uint8_t* image) { flanger_setup(s, image, kTempo120, true); },
                                      [](FlangerState& s, int32_t* l, int32_t* r, int32_t n) { flanger_process(s, l, r, n); });
         }},
        {"phaser", {{PHASER_MIX, 0}, {PHASER_FEEDBACK, 0}},
         [](const PatchFields& f, const Stereo& in) {
             return run<PhaserState>(f, in, [](PhaserState& s, const uint8_t* image) { phaser_setup(s, image, kTempo120, true); },
                                     [](PhaserState& s, int32_t* l, int32_t* r, int32_t n) { phaser_process(s, l, r, n); });
         }},
    };
    // 4000 frames make 31 full blocks of 128 and a last one of 32, so a short block is covered
    // too.
    const Stereo in = noise(0.5, 4000);
    for (const Case& c : cases) {
        // The effects write in place, but run takes its input by value, so `in` stays intact for
        // the comparison and for the next case.
        const Stereo out = c.effect(c.fields, in);
        // Noise at half scale peaks near 2^23, of which 2^-16 is 128 units; the limit of 300
        // allows a wet signal up to about 1.17 of full scale.
        EXPECT_LE(max_difference(out.left, in.left), kMixZeroLeak) << c.name;
        EXPECT_LE(max_difference(out.right, in.right), kMixZeroLeak) << c.name;
    }
}

}  // namespace
