// Cost of the rack's built effects per stereo engine frame, each alone in the rack, in blocks of
// 128 frames of a full-band signal: the delay in each routing, the plate and the hall.
#include <benchmark/benchmark.h>

#include <memory>

#include "fx/fx_pool.h"
#include "fx/fx_rack.h"
#include "synth/param_table.h"

namespace {

constexpr int kFrames = 128;
constexpr uint64_t kTempo120 = 120ull * 100 * 0x44000000000ull / 0x218711a000ull;

void set(uint8_t* image, int32_t p, int32_t value) {
    const ParamDesc d = param_table_desc(p);
    for (int i = 0; i < d.size; ++i) image[d.offset + i] = uint8_t(uint32_t(value) >> (8 * i));
}

void run_rack(benchmark::State& state, int32_t switch_param, int32_t mode) {
    uint8_t image[PATCH_BYTES];
    for (int32_t i = 0; i < PATCH_BYTES; ++i) image[i] = default_image()[i];
    set(image, switch_param, mode);
    fx_pool_reset();
    std::unique_ptr<FxRack> rack(new FxRack());
    fx_rack_setup(*rack, image, kTempo120);
    int32_t left[kFrames], right[kFrames];
    uint32_t seed = 1;
    int64_t frames = 0;
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) {
            seed = seed * 1664525u + 1013904223u;
            left[i] = int32_t(seed) >> 9;
            right[i] = left[i] >> 1;
        }
        benchmark::DoNotOptimize(fx_rack_process(*rack, left, right, kFrames, true));
        benchmark::ClobberMemory();
        frames += kFrames;
    }
    state.counters["ns_per_frame"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void DelayNormal(benchmark::State& state) { run_rack(state, DELAY_MODE, 1); }
void DelayPingPong(benchmark::State& state) { run_rack(state, DELAY_MODE, 2); }
void DelayTap(benchmark::State& state) { run_rack(state, DELAY_MODE, 3); }
void ReverbPlate(benchmark::State& state) { run_rack(state, REVERB_MODE, 1); }
void ReverbHall(benchmark::State& state) { run_rack(state, REVERB_MODE, 2); }

}  // namespace

BENCHMARK(DelayNormal);
BENCHMARK(DelayPingPong);
BENCHMARK(DelayTap);
BENCHMARK(ReverbPlate);
BENCHMARK(ReverbHall);
BENCHMARK_MAIN();
