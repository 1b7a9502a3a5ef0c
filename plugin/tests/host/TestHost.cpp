// The test host's frame: options, loading the bundle, rendering and main.
#include "TestHost.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace vorna::host_test {

// Loads the bundle through JUCE's VST3 hosting and runs the checks named on the command line in
// the order given. Static Registration objects put the checks into one map; main looks each name
// up, builds a new Host for it and passes that in. A failed expect throws Failure, which unwinds
// to main, counts that check as failed and lets the next one run. The remaining functions create
// instances, find their parameters and render audio for the checks.
void expect(bool condition, const std::string& message) {
    if (!condition) throw Failure{message};
}

Host::Host(const Options& options) : opts(options) {
    formats.addFormat(new juce::VST3PluginFormat());
    juce::OwnedArray<juce::PluginDescription> types;
    formats.getFormat(0)->findAllTypesForFile(types, options.bundle);
    // Also guards the access to types[0] below, which needs an element.
    expect(types.size() == 1, "the bundle holds " + std::to_string(types.size()) + " plug-in types, not 1: " +
                                  options.bundle.toStdString());
    // A copy, because the array deletes its descriptions when the constructor ends.
    type = *types[0];
}

std::unique_ptr<juce::AudioPluginInstance> Host::create(double rate, int block) {
    juce::String error;
    auto instance = formats.createPluginInstance(type, rate, block, error);
    expect(instance != nullptr, "the plug-in did not load: " + error.toStdString());
    instance->enableAllBuses();
    // No inputs and two outputs. The layout, rate and block size are settled before prepareToPlay,
    // which prepares the instance for them.
    instance->setPlayConfigDetails(0, 2, rate, block);
    instance->prepareToPlay(rate, block);
    return instance;
}

std::map<juce::String, juce::AudioProcessorParameter*> automatableParameters(juce::AudioPluginInstance& p) {
    std::map<juce::String, juce::AudioProcessorParameter*> named;
    for (auto* parameter : p.getParameters()) {
        if (!parameter->isAutomatable() || parameter == p.getBypassParameter()) continue;
        // With two parameters of the same name the later one replaces the earlier.
        named[parameter->getName(1024)] = parameter;
    }
    return named;
}

std::vector<float> render(juce::AudioPluginInstance& p, int frames, int block, const std::vector<TimedMidi>& midi,
                          std::vector<float>* right) {
    std::vector<float> left;
    juce::AudioBuffer<float> buffer(2, block);
    for (int start = 0; start < frames; start += block) {
        // The last block may be shorter: 1000 frames in blocks of 512 give 512 and then 488.
        const int n = std::min(block, frames - start);
        // The last argument keeps the allocated memory when the size shrinks.
        buffer.setSize(2, n, false, false, true);
        buffer.clear();
        juce::MidiBuffer events;
        // The window is half-open. With blocks of 512 an event at frame 512 falls into the second
        // block at offset 0, and one at or beyond frames is never sent. The whole list is searched
        // each time, so it need not be sorted.
        for (const TimedMidi& m : midi)
            if (m.frame >= start && m.frame < start + n) events.addEvent(m.message, m.frame - start);
        p.processBlock(buffer, events);
        for (int i = 0; i < n; ++i) {
            left.push_back(buffer.getSample(0, i));
            // Samples are appended, so what the caller's vector already holds stays in front.
            if (right != nullptr) right->push_back(buffer.getSample(1, i));
        }
    }
    return left;
}

std::map<std::string, Check>& checks() {
    // Created on first use: registrations in other source files run during static initialisation,
    // whose order across files is not fixed.
    static std::map<std::string, Check> all;
    return all;
}

}  // namespace vorna::host_test

namespace {

// Xlib ends the process on the first error unless a handler is installed; the plug-in's warning
// box opens a window on the virtual display.
int ignoreXError(void*, void*) { return 0; }

void prepareX() {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    // Without Xlib there is nothing to prepare, and the checks run all the same.
    if (x11 == nullptr) return;
    // XInitThreads has to come before other Xlib calls, which is why main calls prepareX before
    // JUCE starts.
    if (auto initThreads = reinterpret_cast<int (*)()>(dlsym(x11, "XInitThreads"))) initThreads();
    using Handler = int (*)(void*, void*);
    if (auto setHandler = reinterpret_cast<Handler (*)(Handler)>(dlsym(x11, "XSetErrorHandler"))) setHandler(ignoreXError);
}

int usage() {
    std::fprintf(stderr, "usage: vorna_test_host --bundle <Vorna.vst3> --engine <libvorna_engine.so> "
                         "[--seed <fuzz seed>] [--runs <fuzz runs>] <check>...\nchecks:");
    for (const auto& c : vorna::host_test::checks()) std::fprintf(stderr, " %s", c.first.c_str());
    std::fprintf(stderr, "\n");
    // 2 tells a wrong command line from 1, a failed check.
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vorna::host_test;
    prepareX();
    Options options;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option without its value falls through to the names and ends in usage once the loop
        // below looks it up.
        if (a == "--bundle" && i + 1 < argc)
            options.bundle = argv[++i];
        else if (a == "--engine" && i + 1 < argc)
            options.engine = argv[++i];
        else if (a == "--seed" && i + 1 < argc)
            options.seed = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "--runs" && i + 1 < argc)
            options.runs = std::atol(argv[++i]);
        else
            names.push_back(a);
    }
    if (options.bundle.isEmpty() || names.empty()) return usage();

    // Must outlive every Host and instance made in the loop.
    juce::ScopedJuceInitialiser_GUI juce;
    int failed = 0;
    for (const std::string& name : names) {
        auto found = checks().find(name);
        if (found == checks().end()) return usage();
        try {
            // Inside the try because the constructor has expectations of its own. The Host is gone
            // before the next name is looked up.
            Host host(options);
            found->second(host);
            std::printf("PASS %s\n", name.c_str());
        } catch (const Failure& f) {
            std::printf("FAIL %s: %s\n", name.c_str(), f.message.c_str());
            ++failed;
        }
        // Keeps this result visible even if a later check brings the process down.
        std::fflush(stdout);
    }
    return failed > 0 ? 1 : 0;
}
