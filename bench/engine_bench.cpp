// Cost of sw_render per engine second: one note of the default sound, the same with all sixteen
// matrix slots at work, eight notes, and the polyphony limit's worst case (both oscillators at
// unison 8 with a sync and an FM warp, sub and noise on), also with LFOs on both oscillators'
// WT POS and pitch and ENV2 on the cutoff. Reports nanoseconds per frame and the real-time factor.
#include <benchmark/benchmark.h>

#include "synth/matrix_slots.h"
#include "synth/param_table.h"
#include "vorna_engine.h"

namespace {

constexpr double kEngineRate = 750000.0 / 17.0;
constexpr int kFrames = 128;

void settle_tables() {
    for (int i = 0; i < 1000 && !sw_poll(); ++i) {
    }
}

// Matrix slot s: source, destination and amount in percent; bipolar, aux source and curve.
struct SlotPlan {
    int source, dest, percent;
    bool bipolar;
    int aux, curve;
};

void set_slots(const SlotPlan* plans, int count) {
    for (int s = 0; s < count; ++s) {
        const SlotPlan& p = plans[s];
        sw_set_plain(matrix_slot_param(s, 0), p.source * 100);
        sw_set_plain(matrix_slot_param(s, 1), p.dest * 100);
        sw_set_plain(matrix_slot_param(s, 2), p.percent * 100);
        sw_set_plain(matrix_slot_param(s, 3), p.bipolar ? 100 : 0);
        sw_set_plain(matrix_slot_param(s, 4), p.aux * 100);
        sw_set_plain(matrix_slot_param(s, 6), p.curve * 100);
    }
    sw_publish();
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

// One note of the default sound with the given slots.
void one_note_with(benchmark::State& state, const SlotPlan* plans, int count) {
    sw_init();
    set_slots(plans, count);
    settle_tables();
    sw_note(60, 1);
    run(state);
}

void DefaultPatchOneNote(benchmark::State& state) { one_note_with(state, nullptr, 0); }

// Every slot active on destinations whose consumers cost nothing per sub-block (the effects, the
// LFOs' own rates, skews and depths): what the matrix itself costs, sources, curves, aux and sums.
void DefaultPatchOneNoteSixteenSlots(benchmark::State& state) {
    const SlotPlan plans[16] = {
        {1, 17, 40, false, 0, 0},  {2, 20, 30, true, 0, 0},    {5, 22, 20, false, 3, 0},  {6, 25, -25, true, 0, 40},
        {7, 29, 15, false, 0, 0},  {9, 34, 10, true, 0, 0},    {3, 38, 20, false, 0, -30}, {4, 41, 20, false, 0, 0},
        {11, 44, 10, false, 0, 0}, {13, 48, 10, false, 0, 0},  {14, 52, 30, false, 0, 0},  {16, 14, 50, true, 0, 0},
        {17, 15, 40, false, 0, 0}, {21, 89, 20, true, 1, 0},   {8, 56, 10, false, 0, 0},  {10, 58, 20, true, 0, 0},
    };
    one_note_with(state, plans, 16);
}

// Every slot active on the voice: oscillator, filter, level, pitch, pan, envelope-time and AMP
// destinations, so the oscillators set up afresh, the filter recomputes and the voices turn stereo
// each sub-block: the matrix with what its consumers then cost.
void DefaultPatchOneNoteSixteenSlotsOnTheVoice(benchmark::State& state) {
    const SlotPlan plans[16] = {
        {1, 1, 40, false, 0, 0},   {2, 9, 30, true, 0, 0},    {5, 2, 20, false, 3, 0},  {6, 65, -25, true, 0, 40},
        {7, 10, 15, false, 0, 0},  {9, 4, 10, true, 0, 0},    {3, 11, 20, false, 0, -30}, {4, 69, 20, false, 0, 0},
        {11, 99, 10, false, 0, 0}, {13, 79, 10, false, 0, 0}, {14, 5, 30, false, 0, 0},  {16, 3, 50, true, 0, 0},
        {17, 22, 40, false, 0, 0}, {21, 95, 20, true, 1, 0},  {8, 13, 10, false, 0, 0},  {10, 72, 20, true, 0, 0},
    };
    one_note_with(state, plans, 16);
}

void DefaultPatchEightNotes(benchmark::State& state) {
    sw_init();
    settle_tables();
    for (int n = 0; n < 8; ++n) sw_note(48 + 3 * n, 1);
    run(state);
}

// Both oscillators at unison 8 with a sync and an FM warp, sub and noise on, and the given slots;
// two unison-8 oscillators leave one usable voice.
void worst_case_with(benchmark::State& state, const SlotPlan* plans, int count) {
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
    set_slots(plans, count);
    settle_tables();
    sw_note(60, 1);
    run(state);
}

void WorstCaseUnison(benchmark::State& state) { worst_case_with(state, nullptr, 0); }

// LFOs on both oscillators' WT POS and fine pitch, ENV2 on the cutoff.
void WorstCaseUnisonModulated(benchmark::State& state) {
    const SlotPlan plans[5] = {
        {1, 1, 60, false, 0, 0}, {1, 5, 60, false, 0, 0}, {2, 4, 30, true, 0, 0}, {2, 8, -30, true, 0, 0},
        {3, 9, 40, false, 0, 0},
    };
    worst_case_with(state, plans, 5);
}

}  // namespace

BENCHMARK(DefaultPatchOneNote);
BENCHMARK(DefaultPatchOneNoteSixteenSlots);
BENCHMARK(DefaultPatchOneNoteSixteenSlotsOnTheVoice);
BENCHMARK(DefaultPatchEightNotes);
BENCHMARK(WorstCaseUnison);
BENCHMARK(WorstCaseUnisonModulated);
BENCHMARK_MAIN();
