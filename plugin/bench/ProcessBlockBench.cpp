// Cost of the plug-in's whole processBlock at 48 kHz in 256-sample blocks with 8 held notes, on
// the heaviest factory preset (the default sound while the engine has no presets), as a share of
// one core per second of audio.
#include <benchmark/benchmark.h>

#include <chrono>

#include "Processor.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kNotes[8] = {36, 43, 48, 52, 55, 60, 64, 67};

// A state holding only a patch.
juce::MemoryBlock patchState(const std::vector<uint8_t>& patch) {
    juce::ValueTree tree("VORNA");
    tree.setProperty("patch", juce::MemoryBlock(patch.data(), patch.size()), nullptr);
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    tree.writeToStream(out);
    return block;
}

void holdNotes(vorna::Processor& p, juce::AudioBuffer<float>& buffer) {
    juce::MidiBuffer midi;
    for (int n : kNotes) midi.addEvent(juce::MidiMessage::noteOn(1, n, uint8_t(100)), 0);
    p.processBlock(buffer, midi);
    juce::MidiBuffer none;
    for (int i = 0; i < 200; ++i) p.processBlock(buffer, none);  // past the attacks
}

double secondsForBlocks(vorna::Processor& p, juce::AudioBuffer<float>& buffer, int blocks) {
    juce::MidiBuffer none;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < blocks; ++i) p.processBlock(buffer, none);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The preset that costs most to render with 8 notes, by a short measurement of each; -1 when the
// engine has no presets (the default sound is used).
int heaviestPreset(int& count) {
    vorna::Processor probe;
    vorna::EngineLibrary* edit = probe.editEngineUnlocked();
    auto presetCount = reinterpret_cast<int32_t (*)()>(edit->module.find("sw_preset_count"));
    auto presetLoad = reinterpret_cast<void (*)(int32_t)>(edit->module.find("sw_preset_load"));
    count = presetCount != nullptr ? presetCount() : 0;
    if (count <= 0 || presetLoad == nullptr) return -1;
    int heaviest = 0;
    double most = -1.0;
    probe.prepareToPlay(kRate, kBlock);
    juce::AudioBuffer<float> buffer(2, kBlock);
    for (int i = 0; i < count; ++i) {
        presetLoad(i);
        const juce::MemoryBlock state = patchState(edit->encodePatch());
        probe.setStateInformation(state.getData(), int(state.getSize()));
        holdNotes(probe, buffer);
        const double t = secondsForBlocks(probe, buffer, 100);
        if (t > most) most = t, heaviest = i;
    }
    return heaviest;
}

void ProcessBlock48k256(benchmark::State& state) {
    int presets = 0;
    const int preset = heaviestPreset(presets);
    vorna::Processor p;
    if (!p.hasEngines()) {
        state.SkipWithError(p.engineErrorText().c_str());
        return;
    }
    if (preset >= 0) {
        vorna::EngineLibrary* edit = p.editEngineUnlocked();
        reinterpret_cast<void (*)(int32_t)>(edit->module.find("sw_preset_load"))(preset);
        const juce::MemoryBlock s = patchState(edit->encodePatch());
        p.setStateInformation(s.getData(), int(s.getSize()));
    }
    p.prepareToPlay(kRate, kBlock);
    juce::AudioBuffer<float> buffer(2, kBlock);
    holdNotes(p, buffer);
    juce::MidiBuffer none;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        p.processBlock(buffer, none);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Percent of one core per second of audio: elapsed / (blocks x block duration) x 100.
    const double audio = double(state.iterations()) * kBlock / kRate;
    state.counters["core_percent"] = audio > 0.0 ? 100.0 * elapsed / audio : 0.0;
    state.SetLabel(preset >= 0 ? "preset " + std::to_string(preset) + " of " + std::to_string(presets)
                               : "default sound (the engine has no presets yet)");
}

BENCHMARK(ProcessBlock48k256)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
