// Helpers of the plug-in's unit tests, and their main: JUCE's message manager exists (no loop
// runs), and the cache, configuration and runtime folders point at private temporary folders.
#include "TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vorna::test {

namespace {
// Supplies the unit tests with temporary folders, engine sources read from files, a reader for the
// recording engine's log and the settings for randomised runs. Each folder made is remembered in
// this list, which removeTempFolders works through at the end. main redirects the environment
// first, then starts JUCE and GoogleTest, reads --seed and --runs, runs the tests and cleans up.
std::vector<std::string>& madeFolders() {
    static std::vector<std::string> folders;
    return folders;
}
}  // namespace

std::string makeTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorna-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real path afterwards. An
    // empty string tells the caller that it failed.
    if (mkdtemp(pattern.data()) == nullptr) return {};
    madeFolders().push_back(pattern);
    return pattern;
}

void removeTempFolders() {
    for (const std::string& f : madeFolders()) juce::File(f).deleteRecursively();
    // Emptied so that a second call has nothing left to delete.
    madeFolders().clear();
}

EngineSource sourceFromFile(const std::string& path) {
    static std::vector<std::vector<uint8_t>> kept;  // sources point into these for the whole run
    std::ifstream in(path, std::ios::binary);
    // When kept grows, the inner vectors are moved and their buffers stay where they are, so
    // pointers in sources handed out earlier remain valid.
    kept.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    EngineSource source;
    source.bytes = kept.back().data();
    // 0 when the file could not be opened.
    source.size = kept.back().size();
    source.folder = makeTempFolder() + "/VORNA-engine";
    source.extension = ".so";
    return source;
}

EngineSource recordingEngine() { return sourceFromFile(RECORDING_ENGINE_FILE); }
EngineSource recordingEngineNoPoll() { return sourceFromFile(RECORDING_ENGINE_NO_POLL_FILE); }

// Looks the log functions up in this engine's own module, so two loaded copies are read
// separately. The pointers are usable only while that library stays loaded. With a null engine
// they all stay null and the readers answer an empty list or -1.
Log::Log(EngineLibrary* engine) {
    if (engine == nullptr) return;
    count = reinterpret_cast<int (*)()>(engine->module.find("rec_count"));
    clearFn = reinterpret_cast<void (*)()>(engine->module.find("rec_clear"));
    event = reinterpret_cast<int (*)(int, int)>(engine->module.find("rec_event"));
    frames = reinterpret_cast<int (*)()>(engine->module.find("rec_frames"));
    plainFn = reinterpret_cast<int (*)(int)>(engine->module.find("rec_plain"));
}

std::vector<Event> Log::all() const {
    std::vector<Event> events;
    if (count == nullptr) return events;
    // The second argument picks the field, 0 to 3, in the order of Event's members.
    for (int i = 0; i < count(); ++i) events.push_back({event(i, 0), event(i, 1), event(i, 2), event(i, 3)});
    return events;
}

std::vector<Event> Log::only(std::initializer_list<int> codes) const {
    std::vector<Event> events;
    // Order follows the log, not the codes. A code listed twice would return its events twice.
    for (const Event& e : all())
        for (int c : codes)
            if (e.code == c) events.push_back(e);
    return events;
}

void Log::clear() const {
    if (clearFn != nullptr) clearFn();
}

int Log::framesRendered() const { return frames != nullptr ? frames() : -1; }
int Log::plain(int p) const { return plainFn != nullptr ? plainFn(p) : -1; }

juce::AudioBuffer<float> runBlock(Processor& p, int frames, const juce::MidiBuffer& midi) {
    juce::AudioBuffer<float> buffer(2, frames);
    // processBlock takes a buffer it may change, so the caller's constant events are copied.
    juce::MidiBuffer events(midi);
    p.processBlock(buffer, events);
    return buffer;
}

std::string describe(const std::vector<Event>& events) {
    std::ostringstream s;
    // A note-on of key 60 at velocity 100 in frame 5 reads {2,60,100 @5}.
    for (const Event& e : events) s << "{" << e.code << "," << e.a << "," << e.b << " @" << e.frame << "} ";
    return s.str();
}

namespace {
RandomRuns g_given{0, 0};  // 0: not given
}

RandomRuns randomRuns(RandomRuns defaults) {
    // Each value is chosen by itself: --runs=5000 alone keeps the test's own seed. As 0 stands for
    // not given, --seed=0 also leaves the default.
    return {g_given.seed != 0 ? g_given.seed : defaults.seed, g_given.count > 0 ? g_given.count : defaults.count};
}

void setRandomRuns(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // 7 is the length of "--seed=", and of "--runs=" below.
        if (a.rfind("--seed=", 0) == 0) g_given.seed = uint32_t(std::strtoul(a.c_str() + 7, nullptr, 10));
        if (a.rfind("--runs=", 0) == 0) g_given.count = std::atol(a.c_str() + 7);
    }
}

}  // namespace vorna::test

int main(int argc, char** argv) {
    // Keep the user's own folders out of the tests.
    for (const char* folder : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
        setenv(folder, vorna::test::makeTempFolder().c_str(), 1);
    // A value inherited from the shell must not influence the tests.
    unsetenv("VORNA_HOST_AS");
    // Comes after the environment changes, so nothing JUCE does on starting sees the user's
    // folders.
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has by now taken its own flags out of argv and left ours.
    vorna::test::setRandomRuns(argc, argv);
    const int result = RUN_ALL_TESTS();
    vorna::test::removeTempFolders();
    return result;
}
