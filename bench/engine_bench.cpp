// Cost of sw_render per engine second: one note of the default sound, the same with all sixteen
// matrix slots at work (on effect destinations: the matrix's own cost; on the voice: with what its
// consumers then cost), eight notes, eight notes on the heaviest factory preset, and the
// polyphony limit's worst case (both oscillators at unison 8 with a sync and an FM warp, sub and
// noise on), the same with an LFO moving its oscillators through the matrix, with LFOs on both
// oscillators' WT POS and pitch and ENV2 on the cutoff, and that voice's
// oscillators alone, once held and once with their inputs moving every
// sub-block as the modulation matrix moves them. Reports nanoseconds per frame and the real-time
// factor.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "osc/WarpOscillator.h"
#include "synth/matrix_slots.h"
#include "synth/param_table.h"
#include "synth/synth.h"
#include "vorna_engine.h"
#include "wavetable/table_slot.h"

namespace {

constexpr double kEngineRate = 750000.0 / 17.0;
constexpr int kFrames = 128;

void settle_tables() {
    for (int i = 0; i < 1000 && !sw_poll(); ++i) {
    }
}

// A started engine on the default sound (sw_init starts on factory preset 0).
void start_on_default_sound() {
    sw_init();
    sw_decode(0);
    sw_publish();
}

// Nanoseconds per engine frame and the real-time factor of frames rendered.
void report(benchmark::State& state, int64_t frames) {
    state.counters["ns_per_frame"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter(double(frames) / kEngineRate, benchmark::Counter::kIsRate);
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
    report(state, frames);
    state.SetItemsProcessed(frames);
}

// One note of the default sound with the given slots.
void one_note_with(benchmark::State& state, const SlotPlan* plans, int count) {
    start_on_default_sound();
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

void hold_eight_notes() {
    for (int n = 0; n < 8; ++n) sw_note(48 + 3 * n, 1);
}

void DefaultPatchEightNotes(benchmark::State& state) {
    start_on_default_sound();
    settle_tables();
    hold_eight_notes();
    run(state);
}

// Factory preset i with eight notes held, its wavetables loaded.
void start_preset_with_eight_notes(int32_t i) {
    sw_init();
    sw_preset_load(i);
    sw_publish();
    settle_tables();
    hold_eight_notes();
}

// The factory preset that costs most with eight notes held, by a short measurement of each.
int32_t heaviest_preset() {
    int32_t heaviest = 0;
    double most = -1;
    for (int32_t i = 0; i < sw_preset_count(); ++i) {
        start_preset_with_eight_notes(i);
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < 200; ++b) sw_render(kFrames);
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (t > most) most = t, heaviest = i;
    }
    return heaviest;
}

void HeaviestPresetEightNotes(benchmark::State& state) {
    const int32_t preset = heaviest_preset();
    start_preset_with_eight_notes(preset);
    state.SetLabel(std::string("preset ") + std::to_string(preset) + " " + sw_preset_name(preset));
    run(state);
}

// Both oscillators at unison 8, SYNC on A and FM (A) on B, sub and noise on.
void set_worst_case_patch() {
    start_on_default_sound();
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
}

void WorstCaseUnison(benchmark::State& state) {
    set_worst_case_patch();
    sw_note(60, 1);  // two unison-8 oscillators leave one usable voice
    run(state);
}

// The same with LFO 1 moving, through the matrix, both WT POS, A's fine tune, both levels and the
// sub and noise levels every sub-block.
void WorstCaseUnisonModulated(benchmark::State& state) {
    set_worst_case_patch();
    const int32_t slots[6][3] = {{M1_SRC, M1_DEST, M1_AMT}, {M2_SRC, M2_DEST, M2_AMT}, {M3_SRC, M3_DEST, M3_AMT},
                                 {M4_SRC, M4_DEST, M4_AMT}, {M5_SRC, M5_DEST, M5_AMT}, {M6_SRC, M6_DEST, M6_AMT}};
    const int32_t dests[6] = {1, 5, 4, 65, 66, 67};  // A WT POS, B WT POS, A FINE, A LEVEL, B LEVEL, SUB LEVEL
    for (int32_t k = 0; k < 6; ++k) {
        sw_set_plain(slots[k][0], 100);  // LFO 1
        sw_set_plain(slots[k][1], dests[k] * 100);
        sw_set_plain(slots[k][2], 2000);
    }
    sw_publish();
    settle_tables();
    sw_note(60, 1);
    run(state);
}

// The same with LFO 1 on both WT POS, LFO 2 on both fine tunes (bipolar) and ENV2 on the cutoff.
void WorstCaseUnisonPitchAndCutoff(benchmark::State& state) {
    set_worst_case_patch();
    const SlotPlan plans[5] = {
        {1, 1, 60, false, 0, 0}, {1, 5, 60, false, 0, 0}, {2, 4, 30, true, 0, 0}, {2, 8, -30, true, 0, 0},
        {3, 9, 40, false, 0, 0},
    };
    set_slots(plans, 5);
    settle_tables();
    sw_note(60, 1);
    run(state);
}

// The worst case's one voice through osc_render, 128 frames a round as the render loop gives
// them; with moving inputs, WT POS, warp amount, pitch and the levels change every sub-block.
void worst_case_oscillators(benchmark::State& state, bool moving) {
    set_worst_case_patch();
    sw_render(kFrames);  // the patch applied, the tables in their slots
    const uint8_t* patch = synth_patches().working;
    const TableSlotView slots[2] = {table_slot(0), table_slot(1)};
    UnisonTable tables[2];
    for (int32_t o = 0; o < 2; ++o) unison_setup(tables[o], patch, o, moving, false);
    OscStreams streams;
    osc_streams_init(streams);
    OscVoiceState voice;
    osc_voice_reset(voice);
    osc_note_start(voice, patch, true, streams, nullptr, nullptr);
    OscFrameInput steady;
    osc_frame_input_from_patch(steady, patch);
    OscSetupMemo memo{};
    int32_t out[BUS_COUNT][SUB_BLOCK] = {};
    int64_t frames = 0;
    int32_t k = 0;
    for (auto _ : state) {
        for (int32_t sb = 0; sb < kFrames / SUB_BLOCK; ++sb, ++k) {
            OscFrameInput in = steady;
            if (moving) {
                const int32_t swing = (k & 63) < 32 ? (k & 31) : 32 - (k & 31);  // a triangle, 64 sub-blocks
                for (int32_t o = 0; o < 2; ++o) {
                    in.pos[o] = steady.pos[o] + 300 * swing;
                    in.amount[o] = steady.amount[o] + 100 * swing;
                    in.pitch_oct_q24[o] = 20000 * swing + k % 4099;  // a vibrato: pitches seldom repeat
                    in.level_q15[o] = steady.level_q15[o] - 200 * swing;
                }
                in.sub_level_q15 = steady.sub_level_q15 - 100 * swing;
                in.noise_level_q15 = steady.noise_level_q15 - 50 * swing;
            }
            osc_render(voice, tables, in, slots, 60 * ONE_Q24, SUB_BLOCK, true, out, &memo);
        }
        benchmark::DoNotOptimize(out);
        frames += kFrames;
    }
    report(state, frames);
}

void WorstCaseOscillatorsHeld(benchmark::State& state) { worst_case_oscillators(state, false); }
void WorstCaseOscillatorsMoving(benchmark::State& state) { worst_case_oscillators(state, true); }

}  // namespace

BENCHMARK(DefaultPatchOneNote);
BENCHMARK(DefaultPatchOneNoteSixteenSlots);
BENCHMARK(DefaultPatchOneNoteSixteenSlotsOnTheVoice);
BENCHMARK(DefaultPatchEightNotes);
BENCHMARK(HeaviestPresetEightNotes);
BENCHMARK(WorstCaseUnison);
BENCHMARK(WorstCaseUnisonModulated);
BENCHMARK(WorstCaseUnisonPitchAndCutoff);
BENCHMARK(WorstCaseOscillatorsHeld);
BENCHMARK(WorstCaseOscillatorsMoving);
BENCHMARK_MAIN();
