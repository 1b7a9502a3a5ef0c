// Cost of the rack's effects per stereo engine frame, in blocks of 128 frames of a full-band
// signal: the delay in each routing, the plate and the hall, the modulation effects at their
// default settings and at their heaviest, the effects filter on a few types, each alone in the
// rack, and a full rack of seven effects with the hall.
#include <benchmark/benchmark.h>

#include <initializer_list>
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

struct Field {
    int32_t param, value;
};

void run_rack(benchmark::State& state, std::initializer_list<Field> fields) {
    uint8_t image[PATCH_BYTES];
    for (int32_t i = 0; i < PATCH_BYTES; ++i) image[i] = default_image()[i];
    for (const Field& f : fields) set(image, f.param, f.value);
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

void DelayNormal(benchmark::State& state) { run_rack(state, {{DELAY_MODE, 1}}); }
void DelayPingPong(benchmark::State& state) { run_rack(state, {{DELAY_MODE, 2}}); }
void DelayTap(benchmark::State& state) { run_rack(state, {{DELAY_MODE, 3}}); }
void ReverbPlate(benchmark::State& state) { run_rack(state, {{REVERB_MODE, 1}}); }
void ReverbHall(benchmark::State& state) { run_rack(state, {{REVERB_MODE, 2}}); }
void HyperDefault(benchmark::State& state) { run_rack(state, {{FX_SLOT6, 1}, {HYPER_ON, 1}}); }
void HyperSevenVoicesAndDimension(benchmark::State& state) {
    run_rack(state, {{FX_SLOT6, 1}, {HYPER_ON, 1}, {HYPER_UNISON, 7}, {DIM_MIX, 65535}});
}
void Chorus(benchmark::State& state) { run_rack(state, {{CHORUS_ON, 1}}); }
void Flanger(benchmark::State& state) { run_rack(state, {{FX_SLOT6, 3}, {FLANGER_ON, 1}}); }
void PhaserDefault(benchmark::State& state) { run_rack(state, {{FX_SLOT6, 4}, {PHASER_ON, 1}}); }
void PhaserEighteenPoles(benchmark::State& state) { run_rack(state, {{FX_SLOT6, 4}, {PHASER_ON, 1}, {PHASER_POLES, 18}}); }

// The effects filter on type state.range(0) (FXF_MODE is the type + 1), with a stereo offset.
void Filter(benchmark::State& state) {
    run_rack(state, {{FX_SLOT1, FX_FILTER}, {FXF_MODE, int32_t(state.range(0)) + 1}, {FXF_CUTOFF, 40000},
                     {FXF_RES, 40000}, {FXF_DRIVE, 20000}, {FXF_STEREO, 40000}});
}

// Seven effects at once: distortion (oversampled), chorus, delay, OTT, hall, EQ and the filter on
// MG LADDER.
void FullRackWithHall(benchmark::State& state) {
    run_rack(state, {{FX_SLOT1, FX_DISTORTION}, {FX_SLOT2, FX_CHORUS}, {FX_SLOT3, FX_DELAY}, {FX_SLOT4, FX_COMPRESSOR},
                     {FX_SLOT5, FX_REVERB}, {FX_SLOT6, FX_EQ}, {FX_SLOT7, FX_FILTER}, {DIST_MODE, 1}, {DIST_DRIVE, 40000},
                     {CHORUS_ON, 1}, {DELAY_MODE, 2}, {OTT_ON, 1}, {COMP_OTT, 1}, {REVERB_MODE, 2}, {EQ_ON, 1},
                     {FXF_MODE, 8}});
}

}  // namespace

BENCHMARK(DelayNormal);
BENCHMARK(DelayPingPong);
BENCHMARK(DelayTap);
BENCHMARK(ReverbPlate);
BENCHMARK(ReverbHall);
BENCHMARK(HyperDefault);
BENCHMARK(HyperSevenVoicesAndDimension);
BENCHMARK(Chorus);
BENCHMARK(Flanger);
BENCHMARK(PhaserDefault);
BENCHMARK(PhaserEighteenPoles);
// LP 12, LP 24, MG LADDER, FRENCH LP, a comb, a phaser, FLG PHS +, a morph 24.
BENCHMARK(Filter)->Arg(1)->Arg(2)->Arg(7)->Arg(10)->Arg(23)->Arg(45)->Arg(53)->Arg(69);
BENCHMARK(FullRackWithHall);
BENCHMARK_MAIN();
