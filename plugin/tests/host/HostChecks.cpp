// The checks of the test host: what a DAW sees of the bundle.
#include <dlfcn.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "TestHost.h"
#include "TestPlayHead.h"

namespace vorna::host_test {
namespace {

using juce::MidiMessage;

// Loads the built plug-in as a host would and checks its identity, instance separation, latency,
// automation, saved state, sound, event timing and host handling. Each check is a Registration
// object holding a name and a lambda, which creates fresh instances from the Host it is given,
// plays MIDI through render and reports through expect. Two helpers look behind the plug-in:
// TextProbe loads a separate engine copy to ask for its texts, and LoadedCopies reopens the copies
// the plug-in itself has loaded. Checks that count copies must redirect the runtime folder before
// they create an instance.
std::string str(const juce::String& s) { return s.toStdString(); }

// A snapshot of the saved state, so that states taken at different moments can be compared byte
// for byte.
juce::MemoryBlock stateOf(juce::AudioPluginInstance& p) {
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

// Relies on expect not returning for an unknown name, since the iterator is dereferenced straight
// after. The pointer belongs to the instance and must not be used once that is gone.
juce::AudioProcessorParameter* parameter(juce::AudioPluginInstance& p, const juce::String& name) {
    auto all = automatableParameters(p);
    auto found = all.find(name);
    expect(found != all.end(), "no host parameter named \"" + str(name) + "\"");
    return found->second;
}

// Maps 0..1 to the engine's 0..65535, with halves rounded up: 0.25 gives 16383.75 and so 16384,
// 0.5 gives 32768. Values outside the range are clamped first.
int knobOf(float v) { return int(std::round(double(juce::jlimit(0.0f, 1.0f, v)) * 65535.0)); }

// Sum of squares over the frames from `from` up to but not including `to`; a range that runs past
// the end of the signal is cut there.
double energy(const std::vector<float>& x, size_t from, size_t to) {
    double e = 0.0;
    for (size_t i = from; i < to && i < x.size(); ++i) e += double(x[i]) * double(x[i]);
    return e;
}

bool allZero(const std::vector<float>& x) {
    for (float f : x)
        if (f != 0.0f) return false;
    return true;
}

// A private runtime folder, so that the engine copies of this process can be counted.
juce::File privateRuntimeFolder() {
    // createTempFile only picks an unused name; the folder itself is made by the next call.
    const juce::File folder = juce::File::createTempFile("runtime");
    folder.createDirectory();
    chmod(folder.getFullPathName().toRawUTF8(), 0700);
    // Has to be set before an instance is created, so that its engine copies land where
    // engineCopies counts them. The final 1 replaces a value that is already set.
    setenv("XDG_RUNTIME_DIR", folder.getFullPathName().toRawUTF8(), 1);
    return folder;
}

int engineCopies(const juce::File& runtime) {
    return runtime.getChildFile("VORNA-engine").getNumberOfChildFiles(juce::File::findFiles, "engine-*.so");
}

// The engine's own texts of a parameter, from a copy loaded apart from the plug-in.
class TextProbe {
public:
    explicit TextProbe(const juce::String& library) {
        // A file of its own makes dlopen load a separate image with its own globals; opening a
        // path that is already loaded would answer the existing one, and the probe would then
        // share its state.
        copy = juce::File::createTempFile(".so");
        juce::File(library).copyFileTo(copy);
        handle = dlopen(copy.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        expect(handle != nullptr, "the text probe cannot load the engine");
        // Called before any other engine function is used.
        reinterpret_cast<void (*)()>(dlsym(handle, "sw_init"))();
        setValue = reinterpret_cast<int32_t (*)(int32_t, int32_t)>(dlsym(handle, "sw_set_value"));
        text = reinterpret_cast<const char* (*)(int32_t)>(dlsym(handle, "sw_text"));
        value = reinterpret_cast<int32_t (*)(int32_t)>(dlsym(handle, "sw_value"));
    }
    ~TextProbe() {
        // The handle goes first and the file after it, so the copy is no longer loaded when it is
        // deleted.
        if (handle != nullptr) dlclose(handle);
        copy.deleteFile();
    }
    juce::String textAt(int p, int knob) {
        // The old value is put back at the end, so one probe does not influence the next.
        const int before = value(p);
        setValue(p, knob);
        // The text is copied into a juce::String before the value is restored, so the result does
        // not depend on what that call does to the engine's buffer.
        const juce::String t = juce::String::fromUTF8(text(p));
        setValue(p, before);
        return t;
    }

private:
    juce::File copy;
    void* handle = nullptr;
    int32_t (*setValue)(int32_t, int32_t) = nullptr;
    const char* (*text)(int32_t) = nullptr;
    int32_t (*value)(int32_t) = nullptr;
};

// ---------------------------------------------------------------------------------------------

Registration identity("identity", [](Host& host) {
    const juce::PluginDescription& d = host.description();
    expect(d.name == "Vorna", "name " + str(d.name));
    expect(d.manufacturerName == "Qorvane", "maker " + str(d.manufacturerName));
    // Compared as exact text, so this line has to change together with the plug-in's version.
    expect(d.version == "1.07", "version " + str(d.version));
    expect(d.isInstrument, "not an instrument");
    expect(d.category == "Instrument|Synth", "category " + str(d.category));
    expect(d.pluginFormatName == "VST3", "format " + str(d.pluginFormatName));

    auto p = host.create(48000.0, 512);
    expect(p->acceptsMidi() && !p->producesMidi(), "MIDI in, none out");
    expect(p->getBusCount(true) == 0, "an input bus");
    expect(p->getBusCount(false) == 1 && p->getBus(false, 0)->getName() == "Output" &&
               p->getBus(false, 0)->getCurrentLayout() == juce::AudioChannelSet::stereo(),
           "the output bus is not stereo \"Output\"");
    expect(std::abs(p->getTailLengthSeconds() - 2.0) < 0.01, "tail " + std::to_string(p->getTailLengthSeconds()));
    const auto named = automatableParameters(*p);
    expect(named.size() == 370, std::to_string(named.size()) + " automatable host parameters, not 370");
    // A sample of names that projects may refer to, each expected exactly once. "Compressor Gain"
    // and "Compressor Gain 218" must exist side by side as separate parameters.
    for (const char* name : {"Filter Cutoff", "Osc A WT Pos", "Env 1 Attack", "Master Level", "Compressor Gain",
                             "Compressor Gain 218", "Macro 1", "FX Filter Filter", "Chorus"})
        expect(named.count(name) == 1, std::string("no host parameter \"") + name + "\"");
});

Registration twoInstances("two_instances", [](Host& host) {
    const juce::File runtime = privateRuntimeFolder();
    auto a = host.create();
    // Each instance loads two engine copies, so the count goes 2, 4 and, as the instances close, 2
    // and 0.
    expect(engineCopies(runtime) == 2, "one instance has " + std::to_string(engineCopies(runtime)) + " engine copies");
    auto b = host.create();
    expect(engineCopies(runtime) == 4, "two instances have " + std::to_string(engineCopies(runtime)) + " engine copies");

    const juce::MemoryBlock aBefore = stateOf(*a), bBefore = stateOf(*b);
    expect(aBefore == bBefore, "two fresh instances save different states");
    auto* cutoffA = parameter(*a, "Filter Cutoff");
    auto* cutoffB = parameter(*b, "Filter Cutoff");
    const juce::String textB = cutoffB->getText(cutoffB->getValue(), 100);
    // Jumps to the far side of the range, at least 0.4 away from the present value, so the state
    // is bound to differ whatever the default is.
    cutoffA->setValue(cutoffA->getValue() > 0.5f ? 0.1f : 0.9f);
    parameter(*a, "Filter Res")->setValue(1.0f);
    render(*a, 2048, 512, {{0, MidiMessage::noteOn(1, 60, uint8_t(100))}});
    // The second instance plays a note as well but has no parameter changed: its state must still
    // equal the one taken before.
    render(*b, 2048, 512, {{0, MidiMessage::noteOn(1, 64, uint8_t(100))}});
    expect(stateOf(*a) != aBefore, "the changed instance saves what it had");
    expect(stateOf(*b) == bBefore, "changing one instance changed the other's state");
    expect(cutoffB->getText(cutoffB->getValue(), 100) == textB, "changing one instance changed the other's text");

    // The copies are counted right after the destructor, with no waiting, so the plug-in must have
    // removed its files by the time it returns.
    a.reset();
    expect(engineCopies(runtime) == 2, "the closed instance left its engine copies");
    b.reset();
    expect(engineCopies(runtime) == 0, "engine copies left after both closed");
    runtime.deleteRecursively();
});

// The plug-in learns the rate when it is activated and then tells the host of the new latency
// (restartComponent) from its own message thread; the host takes it on this one. Runs this thread's
// messages until the host has the expected latency: a latency that never arrives ends in the test's
// time-out, with the last value the host had printed.
int settledLatency(juce::AudioPluginInstance& p, int expected) {
    if (p.getLatencySamples() != expected)
        std::printf("latency: waiting for %d, the host has %d\n", expected, p.getLatencySamples());
    // Flushed before the loop, because a time-out that kills the process would lose a line still
    // in the buffer.
    std::fflush(stdout);
    while (p.getLatencySamples() != expected) juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    return p.getLatencySamples();
}

Registration latency("latency", [](Host& host) {
    // The interpolator's delay is 100 engine frames at about 44117.65 Hz, expressed in host
    // frames: at 48000 Hz 100 × 48000 / 44117.65 = 108.8, so 109; at 96000 Hz 217.6, so 218.
    const struct { double rate; int latency; } cases[] = {{44100.0, 100}, {48000.0, 109}, {96000.0, 218}};
    for (const auto& c : cases) {
        auto p = host.create(c.rate, 256);
        const int got = settledLatency(*p, c.latency);
        expect(got == c.latency, std::to_string(c.rate) + " Hz: latency " + std::to_string(got));
    }
    auto p = host.create(44100.0, 256);
    settledLatency(*p, 100);
    // The same instance is stopped and prepared again at another rate; its latency has to move
    // from 100 to 218 and not stay at the first value.
    p->releaseResources();
    p->prepareToPlay(96000.0, 256);
    const int got = settledLatency(*p, 218);
    expect(got == 218, "a new rate on the same instance: " + std::to_string(got));
});

Registration automation("automation", [](Host& host) {
    auto p = host.create();
    TextProbe probe(host.options().engine);
    // The number is the engine's own index of the parameter, as TextProbe passes it to the sw_
    // functions; name and number must point to the same parameter.
    const struct { const char* name; int number; } cases[] = {
        {"Filter Cutoff", 32}, {"Filter Res", 33}, {"Env 1 Attack", 39}, {"Master Level", 89}, {"Osc A Warp", 2}};
    for (const auto& c : cases) {
        auto* param = parameter(*p, c.name);
        for (float v : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
            param->setValue(v);
            // One block runs after the change, so that the instance has processed it before the
            // texts are compared.
            render(*p, 256, 256);
            const juce::String shown = param->getText(v, 1024);
            const juce::String engine = probe.textAt(c.number, knobOf(v));
            expect(shown == engine, std::string(c.name) + " at " + std::to_string(v) + ": the host shows \"" + str(shown) +
                                        "\", the engine says \"" + str(engine) + "\"");
            // The round trip compares texts and not values, because neighbouring values can share
            // one text and the search may answer any of them.
            const float back = param->getValueForText(shown);
            expect(param->getText(back, 1024) == shown,
                   std::string(c.name) + ": typing \"" + str(shown) + "\" gives " + str(param->getText(back, 1024)));
        }
        // Leaves the parameter at 0.3, which is none of the values tried above; this is what the
        // save and load below has to carry over.
        param->setValue(0.3f);
    }
    render(*p, 256, 256);
    // What the host automated is what the project saves.
    const juce::MemoryBlock saved = stateOf(*p);
    auto fresh = host.create();
    fresh->setStateInformation(saved.getData(), int(saved.getSize()));
    for (const auto& c : cases) {
        // From here `saved` is the parameter of the first instance and hides the memory block of
        // the same name.
        auto* saved = parameter(*p, c.name);
        auto* loaded = parameter(*fresh, c.name);
        const juce::String was = saved->getText(saved->getValue(), 1024), is = loaded->getText(loaded->getValue(), 1024);
        expect(was == is, std::string(c.name) + " after a load shows \"" + str(is) + "\", saved \"" + str(was) + "\"");
    }
});

Registration state("state", [](Host& host) {
    auto a = host.create();
    parameter(*a, "Filter Cutoff")->setValue(0.2f);
    parameter(*a, "Macro 1")->setValue(0.7f);
    render(*a, 512, 512);
    const juce::MemoryBlock first = stateOf(*a);
    expect(first.getSize() > 0, "an empty state");
    // Saving must be repeatable, or the comparison of bytes between two instances below would
    // prove nothing.
    expect(stateOf(*a) == first, "saving twice gives different bytes");
    auto b = host.create();
    b->setStateInformation(first.getData(), int(first.getSize()));
    // Gives the loaded instance a block to run before it saves, as the first one had; playing
    // silence must not alter the state.
    render(*b, 512, 512);
    expect(stateOf(*b) == first, "a fresh instance loaded with the state saves different bytes");
});

Registration notesSound("notes_sound", [](Host& host) {
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        auto p = host.create(rate, 512);
        const int r = int(rate);
        std::vector<float> right;
        // Two seconds with the note from 0.1 s to 0.5 s: at 48000 Hz on at frame 4800 and off at
        // frame 24000. The left channel is returned and the right one is written through the
        // pointer.
        const auto left = render(*p, 2 * r, 512, {{r / 10, MidiMessage::noteOn(1, 60, uint8_t(110))},
                                                  {r / 2, MidiMessage::noteOff(1, 60)}}, &right);
        for (size_t i = 0; i < left.size(); ++i)
            expect(std::isfinite(left[i]) && std::isfinite(right[i]) && std::abs(left[i]) <= 1.0f && std::abs(right[i]) <= 1.0f,
                   std::to_string(rate) + " Hz: sample " + std::to_string(i) + " out of range");
        // Exactly zero, not merely quiet: an idle instance may add no noise or offset before the
        // first note.
        expect(energy(left, 0, size_t(r / 10)) == 0.0, std::to_string(rate) + " Hz: sound before the note");
        expect(energy(left, size_t(r / 10), size_t(r / 2)) > 1e-3, std::to_string(rate) + " Hz: no sound from a note");
    }
});

// An event inside a block acts exactly as if the block were cut at its position, and nothing
// sounds before its frame plus the latency (less the interpolator's 24 engine frames of reach
// into the past).
Registration blockCut("block_cut", [](Host& host) {
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        // Engine frames per host frame, about 0.919 at 48000 Hz; the engine runs at its own fixed
        // rate whatever the host's is.
        const double ratio = 44117.647058823529 / rate;
        // All three lie inside the first block of 1024: at its start, in the middle and close to
        // its end.
        for (int at : {0, 300, 1000}) {
            auto inside = host.create(rate, 1024);
            const auto a = render(*inside, 16384, 1024, {{at, MidiMessage::noteOn(1, 60, uint8_t(120))}});
            // The same note with the block cut at its position: two blocks, the note first in the second.
            auto cut = host.create(rate, 1024);
            std::vector<float> b;
            // For an event at 300, one block of 300 silent frames and then 16084 more, together
            // the same 16384 frames as the uncut run. At 0 there is nothing to render first.
            if (at > 0) b = render(*cut, at, at);
            const auto rest = render(*cut, 16384 - at, 1024, {{0, MidiMessage::noteOn(1, 60, uint8_t(120))}});
            b.insert(b.end(), rest.begin(), rest.end());
            for (size_t i = 0; i < a.size(); ++i)
                expect(a[i] == b[i], std::to_string(rate) + " Hz, event at " + std::to_string(at) +
                                         ": differs from the cut block at sample " + std::to_string(i));
            // At 48000 Hz with a latency of 109 and an event at 300: 24 / 0.919 rounds up to 27,
            // and 300 + 109 - 27 - 2 = 380, so frames 0 to 379 must be silent. The 2 is a margin
            // for rounding.
            const int quiet = at + inside->getLatencySamples() - int(std::ceil(24.0 / ratio)) - 2;
            for (int i = 0; i < quiet; ++i)
                expect(a[size_t(i)] == 0.0f, std::to_string(rate) + " Hz: sound at " + std::to_string(i) +
                                                 " before an event at " + std::to_string(at) + " could be heard");
            expect(energy(a, size_t(at + inside->getLatencySamples()), size_t(at) + size_t(rate / 10)) > 0.0,
                   std::to_string(rate) + " Hz: no sound within 100 ms of an event at " + std::to_string(at));
        }
    }
});

Registration sustain("sustain", [](Host& host) {
    const int r = 48000;
    // Each run gets a fresh instance, so no pedal or voice is carried from one to the next and the
    // outputs can be compared.
    auto run = [&](std::vector<TimedMidi> midi) {
        auto p = host.create(48000.0, 256);
        return render(*p, 3 * r, 256, midi);
    };
    const auto plain = run({{0, MidiMessage::noteOn(1, 60, uint8_t(110))}, {r / 5, MidiMessage::noteOff(1, 60)}});
    // The pedal goes down one frame before the note starts, so it is already down when the
    // note-off comes at 0.2 s.
    const auto pedal = run({{0, MidiMessage::controllerEvent(1, 64, 127)},
                            {1, MidiMessage::noteOn(1, 60, uint8_t(110))},
                            {r / 5, MidiMessage::noteOff(1, 60)},
                            {2 * r, MidiMessage::controllerEvent(1, 64, 0)}});
    // Measured from 1 s to 2 s, after the note-off and before the pedal comes up: only the pedal
    // can make the two runs differ there.
    const double held = energy(pedal, size_t(r), size_t(2 * r)), released = energy(plain, size_t(r), size_t(2 * r));
    expect(held > 0.0 && held >= released, "the pedal does not hold the note");
    // Controller 121 releases held notes exactly as pedal-up does (the controllers are at rest).
    const auto reset = run({{0, MidiMessage::controllerEvent(1, 64, 127)},
                            {1, MidiMessage::noteOn(1, 60, uint8_t(110))},
                            {r / 5, MidiMessage::noteOff(1, 60)},
                            {2 * r, MidiMessage::controllerEvent(1, 121, 0)}});
    for (size_t i = 0; i < pedal.size(); ++i)
        expect(std::abs(pedal[i] - reset[i]) < 1e-6f, "controller 121 differs from pedal-up at sample " + std::to_string(i));
});

// The engine copies loaded from a runtime folder, opened again: the same handles, and so the same
// state, as the plug-in's own.
class LoadedCopies {
public:
    explicit LoadedCopies(const juce::File& runtime) {
        for (const juce::File& f : runtime.getChildFile("VORNA-engine").findChildFiles(juce::File::findFiles, false, "engine-*.so")) {
            // RTLD_NOLOAD answers a handle only if the file is already loaded, so this never
            // creates a second engine; null means the plug-in does not have that copy open.
            void* handle = dlopen(f.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
            expect(handle != nullptr, "the engine copy " + str(f.getFileName()) + " is not loaded");
            handles.push_back(handle);
        }
    }
    ~LoadedCopies() {
        // Each successful dlopen added a reference; without this the copy would stay loaded after
        // the plug-in closes it.
        for (void* handle : handles) dlclose(handle);
    }
    size_t size() const { return handles.size(); }
    // The tempo each copy reports (sp_tempo), in whole beats per minute.
    std::vector<int> tempos() const {
        std::vector<int> all;
        // The order follows `handles`, which does not change after construction, so an index means
        // the same copy in every call.
        for (void* handle : handles) all.push_back(reinterpret_cast<int32_t (*)()>(dlsym(handle, "sp_tempo"))());
        return all;
    }

private:
    std::vector<void*> handles;
};

// The host's tempo reaches the audio engine through the VST3 process context, rounded to whole
// beats per minute with halves away from zero.
Registration tempo("tempo", [](Host& host) {
    const juce::File runtime = privateRuntimeFolder();
    test::PlayHead head;
    auto p = host.create(48000.0, 512);
    p->setPlayHead(&head);
    {
        // Scoped so that these extra references are dropped before the instance is destroyed
        // below.
        const LoadedCopies copies(runtime);
        expect(copies.size() == 2, std::to_string(copies.size()) + " engine copies, not 2");
        const struct { double bpm; int engine; } steps[] = {
            {87.49, 87}, {87.5, 88}, {119.6, 120}, {120.4, 120}, {120.5, 121}, {60.0, 60}};
        // The value size() stands for "not found yet".
        size_t audio = copies.size();  // the copy that follows the host, found at the first step
        for (const auto& s : steps) {
            head.bpm = s.bpm;
            render(*p, 512, 512);
            const std::vector<int> tempos = copies.tempos();
            // Takes the first copy that reports the expected tempo, then stops searching for good:
            // the later steps must show up in that same copy, not in whichever happens to match.
            for (size_t i = 0; i < tempos.size() && audio == copies.size(); ++i)
                if (tempos[i] == s.engine) audio = i;
            // The bound is tested first, so a copy that was never found fails the check and is not
            // used as an index.
            expect(audio < copies.size() && tempos[audio] == s.engine,
                   "a host tempo of " + std::to_string(s.bpm) + " does not give the engine " + std::to_string(s.engine));
        }
    }
    // Detached before the instance goes, so it holds no pointer to the local play head.
    p->setPlayHead(nullptr);
    p.reset();
    runtime.deleteRecursively();
});

// What the process writes to stderr from now on, until it is read.
class StderrCapture {
public:
    StderrCapture() {
        expect(pipe(ends) == 0, "no pipe");
        // Keeps the real stderr under another descriptor, so that the destructor can put it back.
        saved = dup(2);
        dup2(ends[1], 2);
    }
    ~StderrCapture() {
        // Descriptor 2 is restored before the pipe is closed, so stderr is never left without a
        // target.
        dup2(saved, 2);
        close(saved);
        close(ends[0]);
        close(ends[1]);
    }
    // Reads until `text` has been written.
    void waitFor(const std::string& text) {
        // Reads one byte at a time, to stop exactly at the end of the text. This process holds the
        // write end open itself, so read sees no end of file and keeps blocking while nothing is
        // written.
        std::string got;
        char c;
        while (got.find(text) == std::string::npos && read(ends[0], &c, 1) == 1) got += c;
    }

private:
    int ends[2] = {-1, -1};
    int saved = -1;
};

Registration hostAs("host_as", [](Host& host) {
    // Only without both an X11 and a Wayland display is the warning expected on stderr; otherwise
    // the capture is left out and only the silence is checked.
    const bool headless = std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr;
    std::unique_ptr<StderrCapture> said;
    // In place before the instance exists, so that a warning written during its creation is
    // caught.
    if (headless) said = std::make_unique<StderrCapture>();
    setenv("VORNA_HOST_AS", "Create Something", 1);
    auto refused = host.create();
    // Removed straight after the creation, so that the second instance below is judged by the real
    // host.
    unsetenv("VORNA_HOST_AS");
    // Without a display the plug-in's own message thread says it on stderr: a warning that never
    // comes ends in the test's time-out.
    if (said) said->waitFor("Vorna: Sorry, this host application is not supported.");
    // Puts stderr back, so that whatever is written from here on is visible again.
    said.reset();
    const std::vector<TimedMidi> notes{{0, MidiMessage::noteOn(1, 60, uint8_t(120))},
                                       {100, MidiMessage::noteOn(1, 67, uint8_t(120))}};
    expect(allZero(render(*refused, 48000, 512, notes)), "an instance in an unsupported host makes sound");
    auto normal = host.create();
    // The counterpart of the check above: the same notes and length are audible in a normal
    // instance, so the silence came from the refusal and not from the notes.
    expect(!allZero(render(*normal, 48000, 512, notes)), "an instance in a supported host is silent");
});

}  // namespace
}  // namespace vorna::host_test
