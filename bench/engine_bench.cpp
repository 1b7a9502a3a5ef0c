// Cost of sw_render per engine second: one note of the default sound, eight notes, and the
// polyphony limit's worst case (both oscillators at unison 8 with a sync and an FM warp, sub and
// noise on). Reports nanoseconds per frame and the real-time factor.
#include <benchmark/benchmark.h>

#include "synth/param_table.h"
#include "vorna_engine.h"

namespace {

constexpr double kEngineRate = 750000.0 / 17.0;
constexpr int kFrames = 128;

void settle_tables() {
    for (int i = 0; i < 1000 && !sw_poll(); ++i) {
    }
}

void run(benchmark::State& state) {
    int64_t frames = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sw_render(kFrames));
        sp_poll();
        frames += kFrames;
    }
    state.counters["ns_per_frame"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter(double(frames) / kEngineRate, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(frames);
}

void DefaultPatchOneNote(benchmark::State& state) {
    sw_init();
    settle_tables();
    sw_note(60, 1);
    run(state);
}

void DefaultPatchEightNotes(benchmark::State& state) {
    sw_init();
    settle_tables();
    for (int n = 0; n < 8; ++n) sw_note(48 + 3 * n, 1);
    run(state);
}

void WorstCaseUnison(benchmark::State& state) {
    sw_init();
    sw_set_plain(A_UNISON, 800);
    sw_set_plain(B_UNISON, 800);
    sw_set_plain(B_LEVEL, 7500);
    sw_set_plain(A_WARP, 100);       // SYNC
    sw_set_plain(A_AMT, 5000);
    sw_set_plain(B_WARP, 2700);      // FM (A)
    sw_set_plain(B_AMT, 5000);
    sw_set_plain(SUB_LEVEL, 5000);
    sw_set_plain(NOISE_LEVEL, 5000);
    sw_publish();
    settle_tables();
    sw_note(60, 1);  // two unison-8 oscillators leave one usable voice
    run(state);
}

}  // namespace

BENCHMARK(DefaultPatchOneNote);
BENCHMARK(DefaultPatchEightNotes);
BENCHMARK(WorstCaseUnison);
BENCHMARK_MAIN();
