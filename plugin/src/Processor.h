// The plug-in's audio processor: two engine copies (one renders, one is edited), the command queue
// between them, host parameters, MIDI, resampling to the host's rate and the saved state.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "CommandQueue.h"
#include "EngineLibrary.h"
#include "EngineParams.h"
#include "EngineResampler.h"
#include "LiveSnapshot.h"
#include "note_queue_room.h"

namespace vorna {

class Parameter;

class Processor : public juce::AudioProcessor,
#if JUCE_MAJOR_VERSION < 8
                  // JUCE 7 finds the client extensions by casting the processor; they forward to
                  // the Vst3 member, which is what getVST3ClientExtensions answers in JUCE 8.
                  public juce::VST3ClientExtensions,
#endif
                  private juce::Timer {
public:
    // The VST3 client extensions: receives the host's application interface.
    struct Vst3 : juce::VST3ClientExtensions {
        explicit Vst3(Processor& p) : owner(p) {}
        void setIHostApplication(Steinberg::FUnknown* host) override;
        bool getPluginHasMainInput() const override { return true; }
        Processor& owner;
    };

    Processor();
    // With another engine library than the embedded one (tests).
    explicit Processor(const EngineSource& engine);
    ~Processor() override;

    // juce::AudioProcessor
    const juce::String getName() const override { return "Vorna"; }
    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 2.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    // The one program stands for the sound the instrument holds; hosts list it under our name.
    const juce::String getProgramName(int) override { return getName(); }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    juce::VST3ClientExtensions* getVST3ClientExtensions()
#if JUCE_MAJOR_VERSION >= 8
        override
#endif
    {
        return &vst3;
    }
#if JUCE_MAJOR_VERSION < 8
    void setIHostApplication(Steinberg::FUnknown* host) override { vst3.setIHostApplication(host); }
    bool getPluginHasMainInput() const override { return vst3.getPluginHasMainInput(); }
#endif

    // Message thread: queues a command for the audio engine; false (and a rebuild requested) when it
    // does not fit.
    bool post(int32_t kind, int32_t first, int32_t second, const uint8_t* payload, size_t length);
    void requestRebuild() { resyncPending.store(true); }

    // The 33 ms timer's work: learned controllers to the edit engine, controllers moved by MIDI to
    // the host, host automation into the edit engine.
    void onTimer();
    // Host automation into the edit engine (timer and state save).
    void flushHostAutomation();

    // The host check with a host name (empty at construction).
    void checkHost(const std::string& hostName);

    // Text of engine parameter n at a normalised value, through the edit engine.
    juce::String textOfValue(int n, float value);
    // The engine's step count of n now (0 without an edit engine).
    int engineStepsNow(int n);

    // MIDI learn: the next learnable controller is assigned to parameter p (-1 cancels).
    void setLearnTarget(int p) { learnTarget.store(p); }

    // Readouts for the editor and the tests.
    const std::string& engineErrorText() const { return engineError; }
    bool hasEngines() const { return editEngine != nullptr; }
    bool isUnsupportedHost() const { return unsupportedHost.load(); }
    int stateGeneration() const { return stateGen.load(); }
    int midiMapGeneration() const { return midiMapGen.load(); }
    Parameter* parameterFor(int n) const { return n >= 0 && n < kParamCount ? parameters[size_t(n)] : nullptr; }
    const std::vector<int>& automatableParameters() const { return automatable; }
    LiveSnapshot& live() { return liveSnapshot; }
    double workingSampleRate() const { return resampler.sampleRate(); }
    // The edit engine, under stateLock (held by `ScopedEdit`). Tests and the editor only.
    juce::CriticalSection& editLock() { return stateLock; }
    EngineLibrary* editEngineUnlocked() { return editEngine.get(); }
    // The audio engine; only while no audio thread runs (tests).
    EngineLibrary* audioEngineUnlocked() { return audioEngine.get(); }

private:
    friend class Parameter;

    static BusesProperties buses();
    void loadEngines(const EngineSource& source);
    void timerCallback() override { onTimer(); }

    // Audio thread.
    void rebuild();
    void runCommands();
    void applyHostAutomation();
    void followPlayHead();
    void handleMidi(const uint8_t* data, int size);
    void handleController(int controller, int value);
    void pedalUp();
    // Note calls into the audio engine, each after making room for its events in the note queue.
    void noteOn(int note, int velocity);
    void noteOff(int note);
    void enginePanic();
    void makeNoteRoom(int events);
    void renderFrames(float* left, float* right, int n);
    const float* renderEngine(int frames);
    void afterEngineRender(int frames);
    void captureLive();
    void refreshAudioValue(int p);
    void refreshAudioValuesOfRecords(const uint8_t* bytes, size_t length);
    void noteHostChange(int p, float value);

    // Message thread, under stateLock.
    int bendRangeIndex();

    std::unique_ptr<EngineLibrary> audioEngine, editEngine;
    std::string engineError;
    std::array<Parameter*, kParamCount> parameters{};
    std::vector<int> automatable;

    juce::CriticalSection stateLock;
    std::array<float, kParamCount> messageValues{};
    std::array<juce::MemoryBlock, kBankSlots> bankImages;
    juce::var pageState, presetBank, library;
    juce::MemoryBlock pendingRecords;
    std::array<int, kParamCount> gestureDepth{};

    CommandQueue commands;
    std::atomic<bool> resyncPending{true};
    std::array<float, kParamCount> audioValues{};

    EngineResampler resampler;
    NoteQueueRoom noteRoom;
    int liveCounter = 0;
    double lastTempo = 0.0;
    bool playing = false;
    bool sustain = false;
    std::array<bool, 128> held{};
    LiveSnapshot liveSnapshot;

    std::atomic<int> stateGen{0};
    std::atomic<int> editorWidth{0}, editorHeight{0};
    std::atomic<int> learnTarget{-1};
    std::atomic<int> learned{-1};
    std::atomic<int> midiMapGen{0};
    std::atomic<bool> unsupportedHost{false};
    // Controllers moved by MIDI on the audio thread; the timer tells the host (no locks there).
    std::array<std::atomic<bool>, kParamCount> hostChangePending{};

    Vst3 vst3{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Processor)
};

}  // namespace vorna
