// A fresh engine for every sequencer test, the transport put at a chosen tick, and the lanes'
// points read back through the C interface.
#pragma once

#include <utility>
#include <vector>

#include "engine/render.h"
#include "engine_fixture.h"

constexpr int32_t kNotes = 0x7fff;  // the parameter of a note lane
constexpr int32_t kBar = 384;       // ticks

using Points = std::vector<std::pair<int, int>>;  // (tick, value)

class Lanes : public Engine {
public:
    // The transport at a whole tick, as the render loop would have left it.
    static void at_tick(int64_t tick) { render_state().transport.position_q32 = uint64_t(tick) << 32; }
    // The transport at a position in 1/256 tick.
    static void at_position(int64_t position) { render_state().transport.position_q32 = uint64_t(position) << 24; }

    static Points points(int32_t lane) {
        Points out;
        const uint16_t* p = sw_seq_points(lane);
        for (int32_t i = 0; i < sw_seq_count(lane); ++i) out.push_back({p[2 * i], p[2 * i + 1]});
        return out;
    }
    static void add_all(int32_t lane, const Points& points) {
        for (auto [tick, value] : points) ASSERT_GE(sw_seq_add(lane, tick, value), 0) << tick;
    }
    // A note lane's packed point value: note number and length in ticks (3-tick units).
    static int note(int number, int ticks) { return number + 128 * (ticks / 3); }
    // The notes sounding after the engine has taken the queued note events.
    static std::vector<int> sounding() {
        sw_render(1);
        std::vector<int> out;
        for (int w = 0; w < 4; ++w)
            for (int b = 0; b < 32; ++b)
                if (sw_gated(w) >> b & 1u) out.push_back(32 * w + b);
        return out;
    }
};
