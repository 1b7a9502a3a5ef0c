// The two-channel paths of the voice filter's families against each channel run on its own: every
// type, random set-ups and inputs, the same samples (and integrators) to the bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "filterx/model_filter.h"
#include "filterx/svf.h"

namespace {

constexpr int32_t kBlocks = 300;
constexpr int32_t kFarBand = 0x18000000;  // +-3.0 (Q27)
constexpr int32_t kNearTap = 0x8000000;   // +-1.0 (Q27)

struct Channels {
    SvfState left{}, right{};
};

bool same_stages(const SvfState& a, const SvfState& b) {
    for (int32_t k = 0; k < 2; ++k) {
        const SvfStage &x = a.stage[k], &y = b.stage[k];
        if (x.low != y.low || x.high != y.high || x.band != y.band || x.notch != y.notch) return false;
    }
    return true;
}

// The first stage's band integrators anywhere within +-3.0 and every other integrator within
// +-1.0, the same in both runs: beyond where music takes the band, where its cube needs more than
// 32 bits. Only at low cutoffs (below about 700 Hz, where g stays below 1/8 with the spread), where
// the limiter pulls such a band back; higher up it would throw it further out until the plain
// 64-bit limiter overflowed.
constexpr int32_t kLowCutoff = 0x700000;
constexpr int32_t kLowG = 1 << 27;
int32_t random_within(int32_t limit, std::mt19937& random) { return int32_t(random() % (2u * limit)) - limit; }
void scatter_integrators(Channels& a, Channels& b, std::mt19937& random) {
    if (a.left.g1 >= kLowG || a.right.g1 >= kLowG) return;
    for (int32_t ch = 0; ch < 2; ++ch)
        for (int32_t k = 0; k < 2; ++k) {
            const SvfStage st{random_within(kNearTap, random), random_within(kNearTap, random),
                              random_within(k == 0 ? kFarBand : kNearTap, random), random_within(kNearTap, random)};
            (ch == 0 ? a.left : a.right).stage[k] = st;
            (ch == 0 ? b.left : b.right).stage[k] = st;
        }
}

// A random set-up of a type for the left and the right channel, the right a little apart as with
// a stereo offset; now and then full resonance and drive, where the filters run far.
struct StereoParams {
    FilterParams left, right;
};
StereoParams random_params(uint8_t type, std::mt19937& random, int32_t top_cutoff = 1 << 24) {
    const int32_t cutoff = int32_t(random() % uint32_t(top_cutoff));
    const int32_t spread = int32_t(random() % 0x200000);
    const bool wild = random() % 3 == 0;
    const uint16_t res = wild ? 65535 : uint16_t(random());
    const uint16_t drive = wild ? 65535 : uint16_t(random());
    const uint16_t fat = uint16_t(random()), mix = uint16_t(random());
    return {FilterParams{type, cutoff - spread, res, drive, fat, mix}, FilterParams{type, cutoff + spread, res, drive, fat, mix}};
}

// Loud or quiet noise, up to the +-4.0 the filters take, in blocks of 1 to 24 frames.
std::vector<int32_t> random_block(int32_t n, uint32_t range, std::mt19937& random) {
    std::vector<int32_t> x(static_cast<size_t>(n));
    for (int32_t& v : x) v = int32_t(random() % range) - int32_t(range / 2);
    return x;
}

// Random set-ups per block (the right channel a little apart from the left, as with a stereo
// offset), loud or quiet noise up to the +-4.0 the filter takes, odd block lengths; with
// far_bands, low cutoffs and now and then integrators thrown far out.
void compare_type(uint8_t type, std::mt19937& random, bool far_bands) {
    Channels pair, plain;
    for (int32_t b = 0; b < kBlocks; ++b) {
        const StereoParams p = random_params(type, random, far_bands ? kLowCutoff : 1 << 24);
        svf_setup(pair.left, p.left);
        svf_setup(pair.right, p.right);
        svf_setup(plain.left, p.left);
        svf_setup(plain.right, p.right);
        if (far_bands && b % 4 == 1) scatter_integrators(pair, plain, random);
        const int32_t n = 1 + int32_t(random() % 24);
        const uint32_t range = random() % 2 != 0 ? (1u << 27) : (1u << 22);
        std::vector<int32_t> l = random_block(n, range, random), r = random_block(n, range, random);
        std::vector<int32_t> pl_out = l, pr_out = r;
        svf_process_pair(pair.left, l.data(), pair.right, r.data(), n);
        svf_process(plain.left, pl_out.data(), n);
        svf_process(plain.right, pr_out.data(), n);
        if (l != pl_out || r != pr_out) {
            ADD_FAILURE() << "type " << int(type) << " block " << b << ": samples differ";
            return;
        }
        if (!same_stages(pair.left, plain.left) || !same_stages(pair.right, plain.right)) {
            ADD_FAILURE() << "type " << int(type) << " block " << b << ": integrators differ";
            return;
        }
    }
}

TEST(SvfPair, EveryTypeMatchesItsChannelsRunAlone) {
    std::mt19937 random(11);
    for (int32_t type = 0; type < FILTER_TYPES; ++type)
        if (filter_is_svf(type))
            for (bool far_bands : {false, true}) compare_type(uint8_t(type), random, far_bands);
}

// A run of a modelled type over random set-ups and blocks, by pairs or by channels, from a fresh
// start each time (the channels' buffers are the same in both runs); the outputs of both channels.
std::vector<int32_t> model_run(uint8_t type, bool by_pairs) {
    constexpr int32_t kMemory = 4096;
    static int16_t memory[2][kMemory];
    std::mt19937 random(13 + type);
    ModelFilterState s[2];
    for (int32_t ch = 0; ch < 2; ++ch) {
        model_init(s[ch], uint8_t(ch));
        model_assign_memory(s[ch], memory[ch], kMemory);
        model_reset(s[ch]);
    }
    std::vector<int32_t> out;
    for (int32_t b = 0; b < kBlocks; ++b) {
        const StereoParams p = random_params(type, random);
        model_setup(s[0], p.left);
        model_setup(s[1], p.right);
        const int32_t n = 1 + int32_t(random() % 24);
        const uint32_t range = random() % 2 != 0 ? (1u << 27) : (1u << 22);
        std::vector<int32_t> l = random_block(n, range, random), r = random_block(n, range, random);
        if (by_pairs) {
            model_process_pair(s[0], l.data(), s[1], r.data(), n);
        } else {
            model_process(s[0], l.data(), n);
            model_process(s[1], r.data(), n);
        }
        out.insert(out.end(), l.begin(), l.end());
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

TEST(ModelPair, EveryTypeMatchesItsChannelsRunAlone) {
    for (int32_t type = 0; type < FILTER_TYPES; ++type)
        if (!filter_is_svf(type)) EXPECT_EQ(model_run(uint8_t(type), true), model_run(uint8_t(type), false)) << "type " << type;
}

TEST(SvfPair, ChannelsOfDifferentTypesRunEachAlone) {
    std::mt19937 random(5);
    Channels pair, plain;
    const FilterParams pl{uint8_t(FT_LP24), 0x800000, 40000, 20000, 0, 65535};
    const FilterParams pr{uint8_t(FT_HP12), 0x900000, 40000, 20000, 0, 65535};
    std::vector<int32_t> l(16), r(16);
    for (int32_t& v : l) v = int32_t(random() % (1u << 25)) - (1 << 24);
    for (int32_t& v : r) v = int32_t(random() % (1u << 25)) - (1 << 24);
    std::vector<int32_t> pl_out = l, pr_out = r;
    for (Channels* c : {&pair, &plain}) {
        svf_setup(c->left, pl);
        svf_setup(c->right, pr);
    }
    svf_process_pair(pair.left, l.data(), pair.right, r.data(), 16);
    svf_process(plain.left, pl_out.data(), 16);
    svf_process(plain.right, pr_out.data(), 16);
    EXPECT_EQ(l, pl_out);
    EXPECT_EQ(r, pr_out);
}

}  // namespace
