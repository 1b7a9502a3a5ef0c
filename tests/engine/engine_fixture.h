// A fresh engine for every test, and small helpers for the exchange buffer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vorna_engine.h"

class Engine : public ::testing::Test {
public:
    void SetUp() override { sw_init(); }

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
    static std::vector<int32_t> marked() {
        std::vector<int32_t> out;
        for (int32_t p = 0; p < 425; ++p)
            if (sw_changed(p)) out.push_back(p);
        return out;
    }
};
