// Construction, the message-thread timer, host automation into the edit engine, parameter texts,
// commands and the host check.
#include "Processor.h"

#include "HostCheck.h"
#include "MidiMapFile.h"
#include "ParamIds.h"
#include "Parameter.h"
#include "ParameterNames.h"

namespace vorna {

namespace {

// Sets up two copies of the engine, one for audio and one for editing, and keeps the host's
// parameters in step with the edit copy. Loading creates a host parameter for each automatable
// engine parameter. From then on the timer carries changes across: learned controllers into the
// MIDI map, values moved by MIDI out to the host, and host automation into the edit engine and the
// pending records. Timer work and text queries share the edit engine under stateLock.
constexpr int kTimerMs = 33;
// Records the editor has not taken yet; beyond this the oldest are dropped (the page reloads the
// whole patch when it opens).
constexpr size_t kMaxPendingRecords = 1 << 20;

// Inverse of knobOf: the float error is far below half a knob step, so a knob value survives the
// way there and back.
float normalisedOf(int knob) { return float(knob) / 65535.0f; }

}  // namespace

juce::AudioProcessor::BusesProperties Processor::buses() {
    return BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true);
}

Processor::Processor() : juce::AudioProcessor(buses()) {
    loadEngines(embeddedEngine());
}

Processor::Processor(const EngineSource& engine) : juce::AudioProcessor(buses()) {
    loadEngines(engine);
}

void Processor::loadEngines(const EngineSource& source) {
    // The latency at the starting rate (48 kHz), for hosts that ask before preparing us.
    setLatencySamples(resampler.latency());
    checkHost({});

    std::string error;
    audioEngine = loadEngine(source, error);
    // Both engines load or neither is kept, so later code can test either pointer for both.
    if (audioEngine != nullptr) {
        editEngine = loadEngine(source, error);
        if (editEngine == nullptr) audioEngine.reset();
    }
    engineError = audioEngine != nullptr ? std::string() : error;

    if (editEngine != nullptr) {
        EngineLibrary& e = *editEngine;
        // The current patch is set aside because the host defaults below are read after
        // sw_decode(0); it is put back once the parameters exist.
        const std::vector<uint8_t> kept = e.encodePatch();
        e.sw_decode(0);

        std::vector<NamedParameter> named;
        std::vector<int> stepCounts;
        for (int n = 0; n < kParamCount; ++n) {
            if (!e.sw_automatable(n)) continue;
            const char* label = e.sw_label(n);
            named.push_back({n, paramIdentifier(n), label != nullptr ? label : ""});
            // A stored 0 marks a varying step count, which makes Parameter ask engineStepsNow when
            // it needs one.
            stepCounts.push_back(e.sw_steps_vary(n) ? 0 : e.sw_steps(n));
        }
        const std::vector<std::string> names = uniqueParameterNames(named);
        for (size_t i = 0; i < named.size(); ++i) {
            const int n = named[i].number;
            auto parameter = std::make_unique<Parameter>(*this, n, juce::String::fromUTF8(names[i].c_str()),
                                                         normalisedOf(e.sw_value(n)), stepCounts[i]);
            // The raw pointer stays for quick access by engine number; addParameter takes over
            // ownership.
            parameters[size_t(n)] = parameter.get();
            automatable.push_back(n);
            addParameter(parameter.release());
        }

        e.decodePatch(kept.data(), kept.size());
        for (int p : automatable) {
            const float v = normalisedOf(e.sw_value(p));
            // Both copies start equal to the parameter's value, so the first timer tick does not
            // mistake the restored patch for host automation.
            messageValues[size_t(p)] = audioValues[size_t(p)] = v;
            parameters[size_t(p)]->setValue(v);
        }
        e.sw_clear_changed(kClearAllMarks);

        const std::vector<uint8_t> map = readDefaultMidiMap();
        // The audio engine gets the map only when the edit engine has accepted it.
        if (!map.empty() && e.decodeMidiMap(map.data(), map.size()))
            audioEngine->decodeMidiMap(map.data(), map.size());
    }

    startTimer(kTimerMs);
}

Processor::~Processor() {
    // The timer goes first, because its callback uses the edit engine.
    stopTimer();
    editEngine.reset();
    audioEngine.reset();
}

bool Processor::isBusesLayoutSupported(const BusesLayout& layouts) const {
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo() &&
           layouts.getMainInputChannelSet() == juce::AudioChannelSet::disabled();
}

bool Processor::post(int32_t kind, int32_t first, int32_t second, const uint8_t* payload, size_t length) {
    if (commands.post(kind, first, second, payload, length)) return true;
    // The refused command is not kept or retried here; the flag records that the two sides may now
    // differ.
    resyncPending.store(true);
    return false;
}

void Processor::checkHost(const std::string& hostName) {
    if (wrapperType == wrapperType_Standalone || unsupportedHost.load()) return;
    if (!vorna::isUnsupportedHost(hostIdentity(hostName))) return;
    unsupportedHost.store(true);
    // Without a message manager the host is still marked as unsupported, but no message is queued.
    // The callback captures nothing, so it may run after this object is gone.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::callAsync([] { host::sayUnsupported(nullptr); });
}

void Processor::onTimer() {
    // Taking the value and resetting it to -1 in one atomic step handles each learned pair once.
    const int old = learned.exchange(-1);
    if (old >= 0) {
        {
            const juce::ScopedLock lock(stateLock);
            if (editEngine != nullptr) {
                // Two numbers are packed into one: 196615 is 3 * 65536 + 7 and gives 3 and 7.
                editEngine->sw_midimap_assign(old / 65536, old % 65536);
                uint8_t map[kMidiMapBytes];
                const int n = editEngine->encodeMidiMap(map);
                post(CommandQueue::midimap, 0, 0, map, size_t(n));
            }
        }
        midiMapGen.fetch_add(1);
    }

    // Controllers moved by MIDI: their values are already set; the host hears of them here.
    for (int p : automatable)
        if (hostChangePending[size_t(p)].exchange(false))
            parameters[size_t(p)]->setValueNotifyingHost(parameters[size_t(p)]->getValue());

    flushHostAutomation();
}

void Processor::flushHostAutomation() {
    const juce::ScopedLock lock(stateLock);
    if (editEngine == nullptr) return;
    EngineLibrary& e = *editEngine;
    std::array<bool, kParamCount> moved{};
    bool anyMoved = false;
    uint8_t record[300];  // id, length (at most 255) and an escape byte
    for (int p : automatable) {
        const float v = parameters[size_t(p)]->getValue();
        // messageValues holds what the edit engine last received, so only parameters that differ
        // from it are written.
        if (v == messageValues[size_t(p)]) continue;
        messageValues[size_t(p)] = v;
        // Cleared before each write, so the marks found afterwards come from this parameter alone,
        // including others that moved along with it.
        e.sw_clear_changed(kClearAllMarks);
        e.sw_set_value(p, knobOf(v));
        for (int q = 0; q < kParamCount; ++q) {
            if (!e.sw_changed(q)) continue;
            const size_t n = e.recordOf(q, record, sizeof(record));
            // The whole backlog goes at once, so the buffer still begins with a complete record.
            if (pendingRecords.getSize() + n > kMaxPendingRecords) pendingRecords.reset();
            pendingRecords.append(record, n);
            if (q != p) moved[size_t(q)] = anyMoved = true;
        }
    }
    if (anyMoved) {
        // A second pass, after all host values are in, reports the final values of parameters the
        // engine moved itself. messageValues is set before the host is told, so the next tick does
        // not write them back. A host that asks for a text during the call can enter stateLock
        // again, as JUCE's lock is re-entrant.
        for (int q : automatable) {
            if (!moved[size_t(q)]) continue;
            const float v = normalisedOf(e.sw_value(q));
            messageValues[size_t(q)] = v;
            if (parameters[size_t(q)]->getValue() != v) parameters[size_t(q)]->setValueNotifyingHost(v);
        }
    }
    e.sw_clear_changed(kClearAllMarks);
}

juce::String Processor::textOfValue(int n, float value) {
    const juce::ScopedLock lock(stateLock);
    if (editEngine == nullptr) return {};
    EngineLibrary& e = *editEngine;
    // The text comes from really setting the value, which may move other parameters too, so the
    // whole patch is saved first.
    const std::vector<uint8_t> saved = e.encodePatch();
    const int before = e.sw_value(n);
    e.sw_set_value(n, knobOf(value));
    const char* text = e.sw_text(n);
    const juce::String result = text != nullptr ? juce::String::fromUTF8(text) : juce::String();
    e.decodePatch(saved.data(), saved.size());
    // Settings outside the patch image are not restored by the patch: put them back by value.
    if (e.sw_value(n) != before) e.sw_set_value(n, before);
    // The trial value and its undoing must not show up as changes.
    e.sw_clear_changed(kClearAllMarks);
    return result;
}

int Processor::engineStepsNow(int n) {
    const juce::ScopedLock lock(stateLock);
    return editEngine != nullptr ? editEngine->sw_steps(n) : 0;
}

// Takes no lock itself and needs a loaded edit engine.
int Processor::bendRangeIndex() {
    const int steps = editEngine->sw_steps(kBendRangeParam);
    if (steps < 2) return 0;
    // Rounds to the nearest step: with 25 steps, knob 32768 gives (24 * 32768 + 32767) / 65535 =
    // 12. The 64-bit product cannot overflow for large step counts.
    return int((int64_t(steps - 1) * editEngine->sw_value(kBendRangeParam) + 32767) / 65535);
}

}  // namespace vorna

// The plug-in's entry point for the framework.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new vorna::Processor(); }
