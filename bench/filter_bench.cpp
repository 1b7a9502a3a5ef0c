// Cost of the voice filter per stereo engine frame, for every one of the 76 types, run as the
// render loop runs it: 128-frame blocks on a stereo bus with a stereo offset, the cutoff moving
// every sub-block so that both channels are set up afresh every 16 frames.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "engine/voice_filter.h"
#include "filterx/filter_common.h"
#include "synth/param_table.h"

namespace {

void Filter(benchmark::State& state) {
    const int type = int(state.range(0));
    uint8_t patch[PATCH_BYTES];
    std::memcpy(patch, default_image(), PATCH_BYTES);
    patch[param_offset(FILTER_MODE)] = uint8_t(type);
    static VoiceFilter f;
    voice_filter_init(f);
    ModBlock mod{};
    mod.sub_blocks = SUB_BLOCKS;
    mod.filter_stereo = true;
    int32_t input[2][MAX_BLOCK];
    std::mt19937 random(1);
    for (auto& channel : input)
        for (int32_t& v : channel) v = int32_t(random() % (1u << 25)) - (1 << 24);
    int32_t left[MAX_BLOCK], right[MAX_BLOCK];
    int64_t frames = 0;
    int32_t sweep = 0;
    for (auto _ : state) {
        for (int32_t j = 0; j < SUB_BLOCKS; ++j) {
            sweep = (sweep + 0x1234) & 0x3fffff;
            mod.sub[j].filter = FilterFrame{0x600000 + sweep, 40000, 20000, 30000, 60000, 0x80000, 1 << 29};
        }
        std::memcpy(left, input[0], sizeof left);
        std::memcpy(right, input[1], sizeof right);
        filter_block(f, FilterBlockInput{patch, &mod, 60, true}, left, right, MAX_BLOCK);
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
        frames += MAX_BLOCK;
    }
    state.counters["ns_per_stereo_frame"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(filter_is_svf(type) ? "state-variable" : "modelled");
}

}  // namespace

BENCHMARK(Filter)->DenseRange(0, FILTER_TYPES - 1);
BENCHMARK_MAIN();
