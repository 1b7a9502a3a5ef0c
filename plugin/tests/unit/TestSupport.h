// Helpers of the plug-in's unit tests: private folders, the recording engine and its call log,
// running audio blocks.
#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <vector>

#include "EngineLibrary.h"
#include "Processor.h"

namespace vorna::test {

// A new folder in the temporary folder (TMPDIR, else /tmp) with mode 0700, removed with its
// content when the tests end.
std::string makeTempFolder();
void removeTempFolders();

// The engine library bytes at `path`, copied into a source whose copies go to a fresh folder.
EngineSource sourceFromFile(const std::string& path);
EngineSource recordingEngine();         // the stand-in engine with its call log
EngineSource recordingEngineNoPoll();   // the same without sp_poll

// Codes of the recording engine's log.
enum Code {
    kInit = 1, kNoteOn, kNoteOff, kController, kResetControllers, kPanic, kTransport, kSetPlain, kCc,
    kPublish, kDecode, kApply, kBankScan, kMapDecode, kMapAssign, kPoll, kSetValue
};

struct Event {
    int code, a, b, frame;
    bool operator==(const Event& o) const { return code == o.code && a == o.a && b == o.b; }
};

// The call log of one loaded recording engine.
class Log {
public:
    explicit Log(EngineLibrary* engine);
    std::vector<Event> all() const;
    // Events with one of the codes, in order (frames kept).
    std::vector<Event> only(std::initializer_list<int> codes) const;
    void clear() const;
    int framesRendered() const;
    int plain(int p) const;

private:
    int (*count)() = nullptr;
    void (*clearFn)() = nullptr;
    int (*event)(int, int) = nullptr;
    int (*frames)() = nullptr;
    int (*plainFn)(int) = nullptr;
};

// Runs one block of `frames` frames with the given MIDI; answers the output.
juce::AudioBuffer<float> runBlock(Processor& p, int frames, const juce::MidiBuffer& midi = {});

std::string describe(const std::vector<Event>& events);

// The seed and the number of runs of a randomised test: the test's own, unless the command line
// gives --seed=<n> or --runs=<n> (a longer or another run).
struct RandomRuns {
    uint32_t seed;
    long count;
};
RandomRuns randomRuns(RandomRuns defaults);
void setRandomRuns(int argc, char** argv);

}  // namespace vorna::test
