// Cost of the distortion, compressor and EQ per stereo frame: each effect on a loud two-tone
// signal in blocks of 128 frames, with the settings that cost the most (oversampled shaping with
// the filter, the OTT, the EQ while its coefficients glide). Reports nanoseconds per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "fx/compressor.h"
#include "fx/distortion.h"
#include "fx/eq.h"
#include "synth/param_table.h"

namespace {

constexpr int kFrames = 128;

struct Image {
    uint8_t b[PATCH_BYTES];
    Image() { memcpy(b, default_image(), PATCH_BYTES); }
    void set(int32_t p, uint32_t v) {
        const ParamDesc d = param_table_desc(p);
        for (int i = 0; i < d.size; ++i) b[d.offset + i] = uint8_t(v >> (8 * i));
    }
};

struct Block {
    int32_t left[kFrames], right[kFrames];
    Block() {
        for (int i = 0; i < kFrames; ++i) {
            left[i] = int32_t(12000000 * std::sin(0.07 * i) + 3000000 * std::sin(0.9 * i));
            right[i] = int32_t(12000000 * std::sin(0.05 * i) + 3000000 * std::sin(1.3 * i));
        }
    }
};

template <typename Process>
void run(benchmark::State& state, Process process) {
    const Block source;
    Block b;
    int64_t frames = 0;
    for (auto _ : state) {
        b = source;
        process(b.left, b.right, kFrames);
        benchmark::DoNotOptimize(b.left[0]);
        frames += kFrames;
    }
    state.counters["ns_per_frame"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void DistortionShaperAndFilter(benchmark::State& state) {
    static DistState st;
    Image im;
    im.set(DIST_MODE, uint32_t(state.range(0)));
    im.set(DIST_DRIVE, 40000);
    im.set(DIST_FILTER, DIST_FILTER_POST);
    dist_setup(st, im.b, 0, true);
    run(state, [](int32_t* l, int32_t* r, int32_t n) { dist_process(st, l, r, n); });
}

void Compressor(benchmark::State& state) {
    static CompressorState st;
    Image im;
    im.set(COMP_OTT, uint32_t(state.range(0)));
    compressor_setup(st, im.b, 0, true);
    run(state, [](int32_t* l, int32_t* r, int32_t n) { compressor_process(st, l, r, n); });
}

// Every block sets the EQ up with another gain, so its coefficients glide the whole time.
void EqGliding(benchmark::State& state) {
    static EqState st;
    static Image a, b;
    a.set(EQ_TYPE1, EQ_PEAK);
    b.set(EQ_TYPE1, EQ_PEAK);
    b.set(EQ_GAIN1, 60000);
    b.set(EQ_GAIN2, 10000);
    eq_setup(st, a.b, 0, true);
    static bool flip = false;
    run(state, [](int32_t* l, int32_t* r, int32_t n) {
        flip = !flip;
        eq_setup(st, flip ? b.b : a.b, 0, false);
        eq_process(st, l, r, n);
    });
}

}  // namespace

BENCHMARK(DistortionShaperAndFilter)->DenseRange(1, 15);
BENCHMARK(Compressor)->Arg(0)->Arg(1);
BENCHMARK(EqGliding);
BENCHMARK_MAIN();
