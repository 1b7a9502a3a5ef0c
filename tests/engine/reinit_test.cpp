// sw_init forgets everything: after any history a phrase renders as it did after the first start.
#include <cmath>
#include <cstring>

#include "engine_fixture.h"
#include "synth/param_table.h"

namespace {

struct Setting {
    int32_t p, plain;
};

struct Sound {
    const char* name;
    std::vector<Setting> settings;
    bool own_table;  // oscillator A on a table built from its own harmonics
};

const Sound kSounds[] = {
    {"default", {}, false},
    {"unison", {{A_UNISON, 600}, {A_DETUNE, 7000}, {RAND_PAN, 5000}}, false},
    {"warps", {{A_WARP, 500}, {B_LEVEL, 6000}, {B_WARP, 1200}, {B_TABLE, 300}}, false},
    {"sub and noise", {{SUB_LEVEL, 6000}, {NOISE_LEVEL, 5000}, {NOISE_COLOR, 200}}, false},
    {"mono glide", {{MONO, 100}, {GLIDE, 5000}, {GLIDE_ALWAYS, 100}}, false},
    {"lfo and chaos", {{L1_RAND, 100}, {M1_SRC, 100}, {M1_DEST, 100}, {M1_AMT, 5000}, {M1_AUX, 1900}}, false},
    {"own table", {{A_UNISON, 300}}, true},
};

// A fresh start, the sound, and a phrase: a chord, a note over it, the releases, a last note.
std::vector<float> play(const Sound& s) {
    sw_init();
    for (const Setting& x : s.settings) sw_set_plain(x.p, x.plain);
    if (s.own_table) {
        for (int h = 0; h < 24; ++h) sw_set_harm(0, h, 255 / (h + 1), h * 40);
        sw_set_plain(A_TABLE, -100);
    }
    sw_publish();
    for (int i = 0; i < 400 && !sw_poll(); ++i) {
    }
    std::vector<float> out;
    auto render = [&out](int blocks) {
        for (int b = 0; b < blocks; ++b) {
            const float* f = sw_render(128);
            out.insert(out.end(), f, f + 256);
        }
    };
    for (int n : {48, 52, 55}) sw_note(n, 1);
    render(20);
    sw_note(67, 1);
    render(20);
    for (int n : {48, 52, 55, 67}) sw_note(n, 0);
    render(10);
    sw_note(60, 1);
    render(30);
    return out;
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(Reinit, EverySoundRendersTheSameAfterAnyHistory) {
    std::vector<std::vector<float>> first;
    for (const Sound& s : kSounds) {
        first.push_back(play(s));
        float loudest = 0;
        for (float x : first.back()) loudest = std::fmax(loudest, std::fabs(x));
        EXPECT_GT(loudest, 0.05f) << s.name;
    }
    // Again, each after every other sound has played (and left its state behind).
    for (size_t i = 0; i < std::size(kSounds); ++i)
        for (size_t before = 0; before < std::size(kSounds); ++before) {
            play(kSounds[before]);
            // Left behind as well: the transport running, bent pitch, a faster tempo, notes
            // held and one still queued.
            sw_transport(1);
            sp_controller(2, 0x3000);
            sp_controller(0, 0x2000);
            sw_set_plain(TEMPO, 17000);
            sw_publish();
            sw_note(72, 1);
            sw_render(64);
            sw_note(74, 1);
            EXPECT_TRUE(same_bits(play(kSounds[i]), first[i])) << kSounds[i].name << " after " << kSounds[before].name;
        }
}

}  // namespace
