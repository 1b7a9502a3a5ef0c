// Cost of one sw_seq_poll with eight full lanes playing: six ramped parameter lanes and two note
// lanes of 192 points each (the whole pool), the transport moving on by a millisecond between
// polls as it does at 120 BPM; nearly every poll moves knobs and publishes the patch
// (moving_share: the share of polls that did).
#include <benchmark/benchmark.h>

#include "engine/render.h"
#include "synth/param_table.h"
#include "vorna_engine.h"

namespace {

constexpr int kLanes = 8;
constexpr int kPointsPerLane = 1536 / kLanes;
constexpr int kBars = 8;
constexpr int kSpacing = kBars * 384 / kPointsPerLane;
constexpr int kNotes = 0x7fff;
constexpr int kPollsPerBlock = 1024;  // a block is rendered now and then to drain the note queue
const int kParams[6] = {A_POS, A_AMT, A_LEVEL, B_POS, B_AMT, RES};

void fill_lanes() {
    for (int l = 0; l < kLanes; ++l) {
        sw_seq_set(l, l < 6 ? kParams[l] : kNotes);
        sw_seq_set_bars(l, kBars);
        for (int i = 0; i < kPointsPerLane; ++i) {
            int value = l < 6 ? (i * 7919 + l * 1000) % 65536 : 48 + (i * 5) % 24 + 128 * 4;
            sw_seq_add(l, i * kSpacing, value);
        }
    }
}

void SeqPollEightFullLanes(benchmark::State& state) {
    sw_init();
    fill_lanes();
    sw_seq_play(1);
    sw_render(1);
    Transport& transport = render_state().transport;
    const uint64_t per_ms = transport.tick_rate_q32 * 44118 / 1000;
    int32_t now = 1000;
    int polls = 0;
    int64_t moved = 0, total = 0;
    for (auto _ : state) {
        transport.position_q32 += per_ms;
        moved += sw_seq_poll(now++);
        ++total;
        if (++polls == kPollsPerBlock) {
            state.PauseTiming();
            sw_render(128);
            polls = 0;
            state.ResumeTiming();
        }
    }
    state.counters["moving_share"] = total > 0 ? double(moved) / double(total) : 0.0;
    if (sw_seq_free() != 0) state.SkipWithError("the lanes do not fill the pool");
}
BENCHMARK(SeqPollEightFullLanes);

}  // namespace

BENCHMARK_MAIN();
