// Cost of reading a Standard MIDI File with a dense tempo map: a tempo change every tick and a
// note every five, at growing sizes (the reading should grow in proportion to the file).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "midi_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put(Bytes& out, std::initializer_list<uint8_t> bytes) { out.insert(out.end(), bytes); }

void put_track(Bytes& file, const Bytes& events) {
    const uint32_t n = uint32_t(events.size()) + 4;
    put(file, {'M', 'T', 'r', 'k', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    file.insert(file.end(), events.begin(), events.end());
    put(file, {0x00, 0xFF, 0x2F, 0x00});
}

// Two tracks at 480 ticks per quarter: `changes` tempo changes one tick apart, changes / 5 notes.
Bytes dense_tempo_file(int changes) {
    Bytes tempos, notes;
    for (int i = 0; i < changes; ++i) {
        const uint32_t us = 300000 + uint32_t(i % 7) * 50000;
        put(tempos, {uint8_t(i ? 1 : 0), 0xFF, 0x51, 0x03, uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)});
    }
    for (int i = 0; i < changes / 5; ++i) put(notes, {0x03, 0x90, 60, 100, 0x02, 0x80, 60, 0});
    Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 480 >> 8, 480 & 0xFF};
    put_track(file, tempos);
    put_track(file, notes);
    return file;
}

void ReadDenseTempoMap(benchmark::State& state) {
    const Bytes file = dense_tempo_file(int(state.range(0)));
    for (auto _ : state) {
        Result<MidiNotes> notes = read_midi(file);
        benchmark::DoNotOptimize(notes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(ReadDenseTempoMap)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
