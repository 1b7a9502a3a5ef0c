// A fresh engine for every test, small helpers for the exchange buffer, an oscillator table of
// chosen harmonics and the rendered left channel.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "synth/edit_state.h"
#include "synth/param_table.h"
#include "vorna_engine.h"

// A started engine holding the default sound instead of factory preset 0, unmarked and published,
// for the tests of what the engine does with parameters that start at their defaults.
inline void start_on_default_sound() {
    sw_init();
    edit_load_default_image();
    clear_all_marks();
    sw_publish();
    for (int i = 0; i < 400 && !sw_poll(); ++i) {
    }
}

class Engine : public ::testing::Test {
public:
    void SetUp() override { start_on_default_sound(); }

    // Copies bytes into the exchange buffer and returns their count.
    static int32_t put(const std::vector<uint8_t>& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) sw_buf()[i] = bytes[i];
        return int32_t(bytes.size());
    }
    static std::vector<uint8_t> take(int32_t n) { return std::vector<uint8_t>(sw_buf(), sw_buf() + n); }
    static std::vector<uint8_t> record(int32_t p) { return take(sw_record(p)); }
    static std::vector<uint8_t> encoded() { return take(sw_encode()); }
    static std::string text(int32_t p) { return sw_text(p); }
    static std::string label(int32_t p) { return sw_label(p); }
    static void clear_marks() { sw_clear_changed(425); }

    // A_TABLE on the oscillator's own harmonic table, which sw_poll builds.
    static void use_own_table(const std::vector<std::pair<int, int>>& harmonics) {
        for (int h = 0; h < 24; ++h) sw_set_harm(0, h, 0, 0);
        for (auto [h, level] : harmonics) sw_set_harm(0, h, level, 0);
        sw_set_plain(A_TABLE, -100);
        sw_publish();
        for (int i = 0; i < 400 && !sw_poll(); ++i) {
        }
    }
    static std::vector<float> left(int32_t frames) {
        std::vector<float> out;
        while (int32_t(out.size()) < frames) {
            const float* b = sw_render(128);
            for (int i = 0; i < 128 && int32_t(out.size()) < frames; ++i) out.push_back(b[2 * i]);
        }
        return out;
    }

    static std::vector<int32_t> marked() {
        std::vector<int32_t> out;
        for (int32_t p = 0; p < 425; ++p)
            if (sw_changed(p)) out.push_back(p);
        return out;
    }
};
