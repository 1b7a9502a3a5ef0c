// The effects filter: its cutoff scale, the stereo offset, the modelled types' glide, the pool
// memory it borrows beside the reverb and the voice filter, and the mono to stereo hand-over.
#include <cmath>
#include <memory>

#include "fx/fx_filter.h"
#include "fx_rack_support.h"

namespace {

using namespace rack_test;

constexpr double kAmp = 0.25 * (1 << 24);

// A filter set up fresh from the fields; mode is FXF_MODE (the type + 1).
std::unique_ptr<FxFilterState> filter(PatchFields fields) {
    auto f = std::make_unique<FxFilterState>();
    fx_filter_setup(*f, Image(fields).b, true);
    return f;
}

// RMS of the last half of 8192 frames of a sine through the filter, mono.
double gain_at(FxFilterState& f, double hz) {
    double sum = 0;
    int32_t count = 0;
    for (int32_t at = 0; at < 8192; at += 128) {
        std::vector<int32_t> x = sine_block(hz, kAmp, at, 128);
        fx_filter_process(f, x.data(), nullptr, 128);
        if (at < 4096) continue;
        for (int32_t v : x) sum += double(v) * v, ++count;
    }
    return std::sqrt(sum / count) / (kAmp / std::sqrt(2.0));
}

// CUTOFF at its centre puts a resonant band-pass on note 64 (329.6 Hz), below the voice filter's
// note 68.4 for the same knob: the band is louder there than a semitone either side or at 415 Hz.
TEST(FxFilter, CutoffCentreIsNote64) {
    const PatchFields band = {{FXF_MODE, FT_BP12 + 1}, {FXF_CUTOFF, 32768}, {FXF_RES, 60000}};
    double g[4];
    const double hz[4] = {329.6, 311.1, 349.2, 415.3};
    for (int32_t i = 0; i < 4; ++i) g[i] = gain_at(*filter(band), hz[i]);
    EXPECT_GT(g[0], g[1]);
    EXPECT_GT(g[0], g[2]);
    EXPECT_GT(g[0], 1.5 * g[3]);
}

// At STEREO's centre both channels play the same; off it the left cutoff is lower than the right.
TEST(FxFilter, StereoOffsetSplitsTheCutoffs) {
    for (uint8_t type : {uint8_t(FT_LP12), uint8_t(FT_MG_LADDER)}) {
        SCOPED_TRACE(int(type));
        for (int32_t stereo : {32768, 50000}) {
            auto f = filter({{FXF_MODE, type + 1}, {FXF_CUTOFF, 40000}, {FXF_STEREO, stereo}});
            EXPECT_EQ(f->stereo, stereo != 32768);
            double left = 0, right = 0;
            for (int32_t at = 0; at < 4096; at += 128) {
                std::vector<int32_t> l = sine_block(2000, kAmp, at, 128), r = l;
                fx_filter_process(*f, l.data(), r.data(), 128);
                for (int32_t i = 0; i < 128; ++i) left += std::fabs(l[size_t(i)]), right += std::fabs(r[size_t(i)]);
                if (stereo == 32768) EXPECT_EQ(l, r);
            }
            if (stereo != 32768) EXPECT_LT(left, 0.8 * right);
        }
    }
}

// A cutoff move on MG LADDER glides over the next block in 16-frame steps, so its start sounds
// nearer the old cutoff than a jump would; COMB + takes the new cutoff at once.
TEST(FxFilter, ModelledMovesGlideButCombsJump) {
    fresh_rack();  // no pool lent: the twins below share no memory
    for (uint8_t type : {uint8_t(FT_MG_LADDER), uint8_t(FT_COMB_FIRST)}) {
        SCOPED_TRACE(int(type));
        const bool glides = type == FT_MG_LADDER;
        const PatchFields before = {{FXF_MODE, type + 1}, {FXF_CUTOFF, 20000}, {FXF_RES, 30000}};
        PatchFields after = before;
        after.push_back({FXF_CUTOFF, 50000});
        auto moved = filter(before);
        std::vector<int32_t> x = sine_block(500, kAmp, 0, 128);
        fx_filter_process(*moved, x.data(), nullptr, 128);
        auto kept = std::make_unique<FxFilterState>(*moved), jumped = std::make_unique<FxFilterState>(*moved);
        fx_filter_setup(*moved, Image(after).b, false);
        EXPECT_EQ(moved->now[0].cutoff == moved->target[0].cutoff, !glides);
        EXPECT_EQ(moved->now[1].cutoff == moved->target[1].cutoff, !glides);
        if (!glides) continue;
        // The twin that jumps: the same state with the new set-up in force at once.
        jumped->now[0] = jumped->target[0] = moved->target[0];
        jumped->now[1] = jumped->target[1] = moved->target[1];
        model_setup(jumped->model[0], jumped->now[0]);
        std::vector<int32_t> m = sine_block(500, kAmp, 128, 128), j = m, k = m;
        fx_filter_process(*moved, m.data(), nullptr, 128);
        fx_filter_process(*jumped, j.data(), nullptr, 128);
        fx_filter_process(*kept, k.data(), nullptr, 128);
        EXPECT_EQ(moved->now[0].cutoff, moved->target[0].cutoff);
        double to_kept = 0, to_jumped = 0;
        for (int32_t i = 0; i < 16; ++i) to_kept += std::fabs(m[size_t(i)] - k[size_t(i)]), to_jumped += std::fabs(m[size_t(i)] - j[size_t(i)]);
        EXPECT_LT(to_kept, to_jumped);
        EXPECT_NE(m, k);
    }
}

// FRENCH LP takes its 1024-sample buffer from the pool: it filters with the pool free and passes
// the signal unchanged beside HALL (208 samples left).
TEST(FxFilter, FrenchTakesItsBufferFromThePool) {
    for (int32_t hall = 0; hall < 2; ++hall) {
        SCOPED_TRACE(hall);
        auto rack = fresh_rack();
        const Image image({{FX_SLOT1, FX_FILTER}, {FX_SLOT2, FX_REVERB}, {REVERB_MODE, hall ? 2 : 0}, {FXF_MODE, FT_FRENCH_LP + 1},
                           {FXF_CUTOFF, 30000}});
        fx_rack_setup(*rack, image.b, kTempo120);
        std::vector<int32_t> x = sine_block(3000, kAmp, 0, 128);
        const std::vector<int32_t> in = x;
        fx_filter_process(rack->fx.filter, x.data(), nullptr, 128);
        EXPECT_EQ(x == in, hall == 1);
    }
}

struct Span {
    const int16_t* start;
    int32_t length;
};
bool overlap(Span a, Span b) { return a.start < b.start + b.length && b.start < a.start + a.length; }

// Beside HALL a comb type in the effects filter gets the 208 samples left, 104 per channel; when
// the voice filter borrows too, each filter has its own half and no sample is lent twice.
TEST(FxFilter, PoolHalvesNeverOverlap) {
    for (int32_t voice_borrows = 0; voice_borrows < 2; ++voice_borrows) {
        for (int32_t hall = 0; hall < 2; ++hall) {
            SCOPED_TRACE(testing::Message() << "voice " << voice_borrows << " hall " << hall);
            auto rack = fresh_rack();
            fx_pool_borrow(POOL_VOICE_FILTER, voice_borrows != 0);
            const Image image({{FX_SLOT1, FX_FILTER}, {FX_SLOT2, FX_REVERB}, {REVERB_MODE, hall ? 2 : 0},
                               {FXF_MODE, FT_COMB_FIRST + 1}, {FXF_STEREO, 40000}});
            fx_rack_setup(*rack, image.b, kTempo120);
            std::vector<int32_t> l = sine_block(300, kAmp, 0, 128), r = l;
            fx_rack_process(*rack, l.data(), r.data(), 128, true);
            const int32_t free = hall ? 208 : FX_POOL_SAMPLES;
            const int32_t each = (voice_borrows ? free / 2 : free) / 2;
            const ModelFilterState* m = rack->fx.filter.model;
            EXPECT_EQ(m[0].memory_length, each);
            EXPECT_EQ(m[1].memory_length, each);
            const Span left{m[0].memory, m[0].memory_length}, right{m[1].memory, m[1].memory_length};
            const PoolPart voice = fx_pool_lent_part(POOL_VOICE_FILTER);
            EXPECT_FALSE(overlap(left, right));
            EXPECT_FALSE(overlap(left, {voice.start, voice.length}));
            EXPECT_FALSE(overlap(right, {voice.start, voice.length}));
            EXPECT_GE(left.start, fx_pool + FX_POOL_SAMPLES - free);
            EXPECT_EQ(voice.length, voice_borrows ? free / 2 : 0);
        }
    }
}

// A mono signal turned stereo: the right channel's filter continues from the left one, so equal
// inputs give equal outputs from the first stereo block on.
TEST(FxFilter, RightChannelStartsFromTheLeft) {
    for (uint8_t type : {uint8_t(FT_LP24), uint8_t(FT_MG_LADDER), uint8_t(FT_COMB_FIRST)}) {
        SCOPED_TRACE(int(type));
        auto rack = fresh_rack();
        const Image mono({{FX_SLOT1, FX_FILTER}, {FXF_MODE, type + 1}, {FXF_CUTOFF, 30000}, {FXF_RES, 40000}});
        fx_rack_setup(*rack, mono.b, kTempo120);
        for (int32_t at = 0; at < 1024; at += 128) {
            std::vector<int32_t> x = sine_block(800, kAmp, at, 128);
            std::vector<int32_t> unused(128);
            EXPECT_FALSE(fx_rack_process(*rack, x.data(), unused.data(), 128, false));
        }
        std::vector<int32_t> l = sine_block(800, kAmp, 1024, 128), r = l;
        EXPECT_TRUE(fx_rack_process(*rack, l.data(), r.data(), 128, true));
        EXPECT_EQ(l, r);
    }
}

}  // namespace

namespace {

// The effects filter takes the rack's signal as it comes, unclamped: a square at 16 times full
// scale (what a distortion at full level can give) through every type at full drive and
// resonance and FAT stays bounded; at moderate settings (no self-oscillation) it ends within
// -66 dB when its input stops.
TEST(FxFilter, LoudInputStaysBoundedOnEveryType) {
    const int32_t kSquare = INT32_MAX / 8;
    for (int32_t cell = 0; cell < 2 * FILTER_TYPES; ++cell) {
        const int32_t type = cell / 2, res = cell % 2 ? 65535 : 30000;
        SCOPED_TRACE(testing::Message() << "type " << type << " res " << res);
        fresh_rack();
        fx_pool_borrow(POOL_RACK_FILTER, true);
        auto f = filter({{FXF_MODE, type + 1}, {FXF_CUTOFF, 45000}, {FXF_RES, res}, {FXF_DRIVE, 65535}, {FXF_FAT, res == 65535 ? 65535 : 0}});
        double loudest = 0;
        for (int32_t at = 0; at < 8192; at += 128) {
            std::vector<int32_t> l(128), r(128);
            for (int32_t i = 0; i < 128; ++i) l[size_t(i)] = r[size_t(i)] = ((at + i) / 37) % 2 ? kSquare : -kSquare;
            fx_filter_process(*f, l.data(), r.data(), 128);
            for (int32_t i = 0; i < 128; ++i) loudest = std::max(loudest, std::fabs(l[size_t(i)] / double(1 << 24)));
        }
        EXPECT_LT(loudest, 40.0);
        // FRENCH LP keeps ringing through its delay-line feedback at full drive (the voice
        // filter's own behaviour, which the rack runs unchanged).
        if (res == 65535 || type == FT_FRENCH_LP) continue;
        int32_t last = INT32_MAX;
        for (int32_t at = 0; at < 5 * 44100; at += 128) {
            std::vector<int32_t> l(128, 0), r(128, 0);
            fx_filter_process(*f, l.data(), r.data(), 128);
            last = 0;
            for (int32_t v : l) last = std::max(last, std::abs(v));
        }
        EXPECT_LT(last, 1 << 13) << "still sounding after 5 s of silence";
    }
}

}  // namespace
