// Engine copies: names, the private folder, independence of two copies, the binding table's
// failures, the one-hour clean-up and unloading.
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>
#include <regex>

#include "EngineBlob.h"
#include "TestSupport.h"

namespace vorna {
namespace {

// Loads copies of the engine into real folders and checks both the returned object and what is
// left on disk. The plain loads use the embedded engine, while the failure cases pass loadEngine
// an EngineSource with a folder of their own and compare the error text. The clean-up of old
// copies runs once per process, at the first load, so its test must run alone. The two file
// queries use lstat, so a link is judged as itself and a dangling one still counts as existing.
bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Keeps only the nine permission bits and gives -1 when lstat fails. Since -1 & 077 is 077, a
// check that group and others have no access fails for a missing file instead of passing.
int modeOf(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

void touch(const std::string& path, int64_t ageSeconds) {
    // Written before the times are set, because writing would move the modification time to now.
    // The unnamed stream closes at the end of this statement.
    std::ofstream(path) << "old";
    struct timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= ageSeconds;
    times[1] = times[0];
    utimes(path.c_str(), times);
}

TEST(EngineFileName, IsEngineThen32HexDigitsOfAVersion4Uuid) {
    const std::regex form("engine-[0-9a-f]{32}\\.so");
    std::string previous;
    for (int i = 0; i < 50; ++i) {
        const std::string name = engineFileName(".so");
        ASSERT_TRUE(std::regex_match(name, form)) << name;
        // "engine-" has 7 characters, so the digits start at index 7. Two digits per byte put byte
        // 6 at index 12 and byte 8 at index 16.
        const std::string hex = name.substr(7, 32);
        EXPECT_EQ(hex[12], '4') << name;                                   // byte 6 high nibble
        EXPECT_NE(std::string("89ab").find(hex[16]), std::string::npos) << name;  // byte 8: 10xx
        EXPECT_NE(name, previous);
        previous = name;
    }
}

TEST(EngineFolder, IsVornaEngineInThePrivateRuntimeFolder) {
    // The expectation needs XDG_RUNTIME_DIR to name a folder that engineFolder accepts as private;
    // the next test shows what happens otherwise.
    const std::string runtime = platform::environment("XDG_RUNTIME_DIR");
    EXPECT_EQ(engineFolder(), runtime + "/VORNA-engine");
}

TEST(EngineFolder, FallsBackToTheCacheFolderWhenTheRuntimeFolderIsNotPrivate) {
    const std::string saved = platform::environment("XDG_RUNTIME_DIR");
    const std::string savedCache = platform::environment("XDG_CACHE_HOME");
    const std::string open = test::makeTempFolder();
    // An explicit chmod, as the umask does not cut its mode. Access for group and others is what
    // makes the runtime folder unfit.
    chmod(open.c_str(), 0777);
    const std::string cache = test::makeTempFolder();
    setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    EXPECT_EQ(engineFolder(), cache + "/VORNA-engine");
    // The environment belongs to the whole process, so both variables go back for tests that run
    // later in it.
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    setenv("XDG_CACHE_HOME", savedCache.c_str(), 1);
}

TEST(LoadEngine, WritesAFreshPrivateCopyAndDeletesItWhenUnloaded) {
    std::string error;
    auto engine = loadEngine(error);
    ASSERT_NE(engine, nullptr) << error;
    EXPECT_TRUE(error.empty());
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(engine->file.rfind(engineFolder() + "/engine-", 0), 0u) << engine->file;
    EXPECT_EQ(modeOf(engineFolder()), 0700);
    EXPECT_EQ(modeOf(engine->file) & 077, 0);
    // The copy is the embedded library byte for byte.
    std::ifstream in(engine->file, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Must stop the test on a mismatch: memcmp below reads bytes.size() bytes from both sides.
    ASSERT_EQ(bytes.size(), engineBinarySize());
    EXPECT_EQ(std::memcmp(bytes.data(), engineBinary(), bytes.size()), 0);
    EXPECT_EQ(engine->sw_param_count(), 425);
    // The path is copied out because the engine that holds it is gone after reset().
    const std::string file = engine->file;
    engine.reset();
    EXPECT_FALSE(exists(file));
}

TEST(LoadEngine, TwoCopiesHaveIndependentState) {
    std::string error;
    auto first = loadEngine(error);
    auto second = loadEngine(error);
    ASSERT_NE(first, nullptr) << error;
    ASSERT_NE(second, nullptr) << error;
    EXPECT_NE(first->file, second->file);
    EXPECT_NE(reinterpret_cast<void*>(first->sw_buf()), reinterpret_cast<void*>(second->sw_buf()));

    // The second copy's state is taken before the first is touched, so any later difference can
    // only come from sharing.
    const std::vector<uint8_t> before = second->encodePatch();
    const std::string textBefore = second->sw_text(32);
    const int cutoff = first->sw_value(32);
    // Picks a value far from the current one: 30001 becomes 1000 and 30000 becomes 60000. The move
    // is at least 29001 steps, so patch and text must differ afterwards.
    ASSERT_TRUE(first->sw_set_value(32, cutoff > 30000 ? 1000 : 60000));
    first->sw_set_value(33, 65535);

    EXPECT_NE(first->encodePatch(), before);
    EXPECT_EQ(second->encodePatch(), before);
    EXPECT_EQ(second->sw_value(32), cutoff);
    EXPECT_EQ(std::string(second->sw_text(32)), textBefore);
    EXPECT_NE(std::string(first->sw_text(32)), textBefore);
    EXPECT_TRUE(first->sw_changed(32));
    EXPECT_FALSE(second->sw_changed(32));

    // And the other way round.
    second->sw_set_value(33, 0);
    EXPECT_EQ(first->sw_value(33), 65535);
}

// A note in one copy is not heard in the other.
TEST(LoadEngine, TwoCopiesRenderIndependently) {
    std::string error;
    auto playing = loadEngine(error);
    auto quiet = loadEngine(error);
    ASSERT_NE(playing, nullptr) << error;
    ASSERT_NE(quiet, nullptr) << error;
    playing->sp_note_on(60, 100);
    playing->sw_publish();
    bool sound = false, leaked = false;
    for (int block = 0; block < 200; ++block) {
        const float* a = playing->sw_render(128);
        // 128 frames give 256 values, two per frame. One value that is not exactly zero is enough
        // to count as sound.
        for (int i = 0; i < 256; ++i) sound = sound || a[i] != 0.0f;
        const float* b = quiet->sw_render(128);
        for (int i = 0; i < 256; ++i) leaked = leaked || b[i] != 0.0f;
        playing->sp_poll();
        quiet->sp_poll();
    }
    EXPECT_TRUE(sound) << "a note-on gave only zeros for 200 blocks";
    EXPECT_FALSE(leaked) << "the other copy sounds too";
    EXPECT_EQ(quiet->sw_voices(), 0);
}

TEST(LoadEngine, AMissingExportNamesItAndLeavesNoFile) {
    const EngineSource source = test::recordingEngineNoPoll();
    std::string error;
    EXPECT_EQ(loadEngine(source, error), nullptr);
    EXPECT_EQ(error, "The engine has no sp_poll");
    // An empty folder shows that a load refused for a missing function leaves no copy behind.
    EXPECT_TRUE(platform::listFiles(source.folder).empty());
}

TEST(LoadEngine, BytesThatAreNoLibraryDoNotLoad) {
    // Starts with the four ELF magic bytes and is zero after them, so it resembles a library only
    // at first sight.
    static const uint8_t junk[4096] = {0x7f, 'E', 'L', 'F'};
    EngineSource source{junk, sizeof(junk), test::makeTempFolder() + "/VORNA-engine", ".so"};
    std::string error;
    EXPECT_EQ(loadEngine(source, error), nullptr);
    // The file name is random, so only the fixed start of the message and its closing bracket are
    // compared.
    EXPECT_EQ(error.rfind("Could not load the engine (" + source.folder + "/engine-", 0), 0u) << error;
    EXPECT_EQ(error.back(), ')');
    EXPECT_TRUE(platform::listFiles(source.folder).empty());
}

TEST(LoadEngine, AFolderThatCannotBeMadeIsNamed) {
    EngineSource source = embeddedEngine();
    // Ordinary folders cannot be created in /proc, not even by root, so this fails under any user.
    source.folder = "/proc/VORNA-engine";
    std::string error;
    EXPECT_EQ(loadEngine(source, error), nullptr);
    EXPECT_EQ(error, "Could not make /proc/VORNA-engine");
}

TEST(LoadEngine, ALinkInPlaceOfTheFolderIsRefused) {
    const std::string base = test::makeTempFolder();
    const std::string elsewhere = test::makeTempFolder();
    // The link leads to a real, writable folder. A check that followed links would accept it, and
    // the copy would land in elsewhere, which must stay empty.
    ASSERT_EQ(symlink(elsewhere.c_str(), (base + "/VORNA-engine").c_str()), 0);
    EngineSource source = embeddedEngine();
    source.folder = base + "/VORNA-engine";
    std::string error;
    EXPECT_EQ(loadEngine(source, error), nullptr);
    EXPECT_EQ(error, "Could not make " + source.folder);
    EXPECT_TRUE(platform::listFiles(elsewhere).empty());
}

TEST(LoadEngine, AnOpenFolderOfOurOwnIsNarrowedToThisUser) {
    const std::string folder = test::makeTempFolder() + "/VORNA-engine";
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    // The umask cuts the mode given to mkdir (0777 becomes 0755 under 022), so chmod opens the
    // folder fully.
    chmod(folder.c_str(), 0777);
    EngineSource source = embeddedEngine();
    source.folder = folder;
    std::string error;
    auto engine = loadEngine(source, error);
    ASSERT_NE(engine, nullptr) << error;
    EXPECT_EQ(modeOf(folder), 0700);
}

TEST(PrivateFiles, ANameThatExistsIsNeitherReplacedNorFollowed) {
    const std::string folder = test::makeTempFolder();
    const std::string target = folder + "/target";
    std::ofstream(target) << "keep";
    ASSERT_EQ(symlink(target.c_str(), (folder + "/link").c_str()), 0);
    const char bytes[] = "new";
    // Two cases of a taken name: a link to an existing file, then the file itself. Following the
    // link would overwrite "keep".
    EXPECT_EQ(platform::writeNewFile(folder + "/link", bytes, 3), platform::WriteResult::exists);
    EXPECT_EQ(platform::writeNewFile(target, bytes, 3), platform::WriteResult::exists);
    std::ifstream in(target);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "keep");
}

// The first load of the process cleans up, so this needs a process of its own (CTest runs every
// test in its own process).
TEST(StaleCopies, OlderThanAnHourGoAtTheFirstLoadOnly) {
    // Counts the tests left after filtering. With more than one, an earlier test may already have
    // used up the process's first load.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() > 1)
        GTEST_SKIP() << "shares its process with other tests; run alone (--gtest_filter=StaleCopies.OlderThanAnHourGoAtTheFirstLoadOnly)";
    const std::string folder = test::makeTempFolder() + "/VORNA-engine";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // Against the limit of 3600 s, 7200 s is too old and 1800 s is not. notes.txt is old enough to
    // go but does not end in .so, so it stays.
    touch(folder + "/engine-old.so", 2 * 3600);
    touch(folder + "/engine-young.so", 1800);
    touch(folder + "/notes.txt", 2 * 3600);
    EngineSource source = embeddedEngine();
    source.folder = folder;

    std::string error;
    auto first = loadEngine(source, error);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_FALSE(exists(folder + "/engine-old.so"));
    EXPECT_TRUE(exists(folder + "/engine-young.so"));
    EXPECT_TRUE(exists(folder + "/notes.txt"));

    // As old as the file removed above, but created after the first load, so it must survive the
    // second one.
    touch(folder + "/engine-old2.so", 2 * 3600);
    auto second = loadEngine(source, error);
    ASSERT_NE(second, nullptr) << error;
    EXPECT_TRUE(exists(folder + "/engine-old2.so")) << "the clean-up ran a second time";
}

TEST(StaleCopies, RemovalComparesTheFileTimeWithAnHourAgo) {
    const std::string folder = test::makeTempFolder();
    // 3599 s is just short of the hour and 3700 s is 100 s past it, so one file goes. b.so goes
    // without an "engine-" prefix: the ending decides.
    touch(folder + "/a.so", 3599);
    touch(folder + "/b.so", 3700);
    EXPECT_EQ(removeStaleEngines(folder, ".so", platform::nowMs()), 1);
    EXPECT_TRUE(exists(folder + "/a.so"));
    EXPECT_FALSE(exists(folder + "/b.so"));
}

TEST(ByteOperations, RespectTheExchangeBuffer) {
    std::string error;
    auto engine = loadEngine(error);
    ASSERT_NE(engine, nullptr) << error;
    // One byte more than the buffer holds, the smallest size that must be refused.
    std::vector<uint8_t> tooLong(engine->bufferSize() + 1, 0);
    EXPECT_FALSE(engine->applyRecords(tooLong.data(), tooLong.size()));
    EXPECT_FALSE(engine->decodePatch(tooLong.data(), tooLong.size()));
    EXPECT_FALSE(engine->decodeMidiMap(nullptr, 0));

    engine->sw_set_value(32, 1234);
    // The record keeps 1234 while the engine moves on to 40000; applying it has to bring 1234
    // back.
    const std::vector<uint8_t> record = engine->recordOf(32);
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(record[0], 32);
    engine->sw_set_value(32, 40000);
    EXPECT_TRUE(engine->applyRecords(record.data(), record.size()));
    EXPECT_EQ(engine->sw_value(32), 1234);

    const std::vector<uint8_t> patch = engine->encodePatch();
    // Moves the engine away from the saved patch, which the next check confirms. Otherwise the
    // round trip would pass even if decodePatch did nothing.
    engine->sw_decode(0);
    EXPECT_NE(engine->encodePatch(), patch);
    EXPECT_TRUE(engine->decodePatch(patch.data(), patch.size()));
    EXPECT_EQ(engine->encodePatch(), patch);
}

}  // namespace
}  // namespace vorna
