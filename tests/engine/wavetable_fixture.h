// A fresh engine with an empty wavetable store, and helpers to name tables and read frames.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine_fixture.h"
#include "fourier.h"
#include "synth/param_table.h"
#include "wavetable/table_slot.h"
#include "wavetable/table_store.h"

class WavetableEngine : public Engine {
public:
    void SetUp() override {
        table_store_reset();
        Engine::SetUp();
    }
    // Leaves no bank behind for the next test.
    void TearDown() override { table_store_reset(); }

    // Applies one parameter record (id < 255) and publishes the patch.
    static void apply(uint8_t id, std::vector<uint8_t> data) {
        std::vector<uint8_t> rec = {id, uint8_t(data.size())};
        rec.insert(rec.end(), data.begin(), data.end());
        ASSERT_EQ(sw_apply(put(rec), 0), 0);
        sw_publish();
    }
    static void name_table(int osc, int t) { apply(uint8_t(osc ? B_TABLE : A_TABLE), {uint8_t(t), uint8_t(t >> 8)}); }

    // Polls until the loader reports both slots settled; returns the polls it took (limit + 1 if never).
    static int poll_until_settled(int limit) {
        for (int i = 1; i <= limit; ++i)
            if (sp_poll()) return i;
        return limit + 1;
    }

    // Level L of frame f in oscillator osc's slot.
    static std::vector<int8_t> level(int osc, int L, int f) {
        const TableSlotView& v = table_slot(osc);
        const int8_t* p = table_frame(v, L, f);
        return std::vector<int8_t>(p, p + kLevelLength[L]);
    }
};
