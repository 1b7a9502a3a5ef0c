// The test host: loads the built VST3 bundle as a DAW does and runs one named check.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace vorna::host_test {

struct Options {
    juce::String bundle;        // the .vst3 bundle
    juce::String engine;        // the engine library the bundle embeds, for the text probe
    uint32_t seed = 2024;       // the state fuzz's random seed
    long runs = 600;            // and its number of damaged states
};

// A failed expectation ends the check with this.
struct Failure {
    std::string message;
};

void expect(bool condition, const std::string& message);

class Host {
public:
    explicit Host(const Options& options);
    const juce::PluginDescription& description() const { return type; }
    std::unique_ptr<juce::AudioPluginInstance> create(double rate = 48000.0, int block = 512);
    const Options& options() const { return opts; }

private:
    Options opts;
    juce::AudioPluginFormatManager formats;
    juce::PluginDescription type;
};

// Host parameters of an instance that are the plug-in's own automatable ones (not the framework's
// bypass or MIDI controller parameters), by name.
std::map<juce::String, juce::AudioProcessorParameter*> automatableParameters(juce::AudioPluginInstance& p);

// Runs blocks of `block` frames for `frames` frames with MIDI events at absolute frame positions;
// answers the left channel (and the right in `right` when given).
struct TimedMidi {
    int frame;
    juce::MidiMessage message;
};
std::vector<float> render(juce::AudioPluginInstance& p, int frames, int block, const std::vector<TimedMidi>& midi = {},
                          std::vector<float>* right = nullptr);

using Check = std::function<void(Host&)>;
std::map<std::string, Check>& checks();

struct Registration {
    Registration(const char* name, Check check) { checks()[name] = std::move(check); }
};

}  // namespace vorna::host_test
