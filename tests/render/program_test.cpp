// vorna-render run as a program: the files it writes (header, length, pitch, timing), the demo it
// plays without arguments, and the messages and exit status of what it refuses.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/output_stage.h"
#include "synth/param_table.h"
#include "midi_bytes.h"
#include "signal_measure.h"
#include "vorna_engine.h"
#include "wav_read.h"

namespace fs = std::filesystem;

namespace {

constexpr double kEngineRate = 750000.0 / 17.0;
// Oscillator A on its own additive table, which holds harmonic 1 only by default: a sine.
const Bytes kSinePatch = {0, 2, 112, 0};

struct Outcome {
    int status;
    std::string out, err;
};

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class Program : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vorna-render-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the program in the test's own folder, after the shell commands `before` and before the
    // shell commands `after` (ended by ";"), and reports the program's exit status.
    Outcome run(const std::vector<std::string>& args, const std::string& before = "", const std::string& after = "") const {
        std::string cmd = "cd " + quoted(dir_.string()) + " || exit 125; " + before + quoted(VORNA_RENDER_PROGRAM);
        for (const std::string& a : args) cmd += " " + quoted(a);
        cmd += " >" + quoted((dir_ / "stdout").string()) + " 2>" + quoted((dir_ / "stderr").string());
        cmd += "; status=$?; " + after + " exit $status";
        const int rc = std::system(cmd.c_str());
        return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(dir_ / "stdout"), slurp(dir_ / "stderr")};
    }

    std::string file(const std::string& name, const Bytes& bytes) const {
        std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          std::streamsize(bytes.size()));
        return name;
    }

    WavFile wav(const std::string& name) const { return read_wav((dir_ / name).string()); }

    fs::path dir_;
};

TEST_F(Program, HeaderAndDataLengthMatchTheRenderedDurationAtEveryRate) {
    struct Case {
        const char* rate;      // nullptr: the default
        uint32_t header_rate;
        double sample_rate;    // what the samples are at
    };
    const Case rates[] = {{nullptr, 44118, kEngineRate}, {"44118", 44118, kEngineRate},
                          {"44100", 44100, 44100}, {"48000", 48000, 48000}, {"96000", 96000, 96000}};
    // The last note ends at 1.25 s; with a tail of 0.25 s the file lasts 1.5 s.
    const double seconds = 1.5;
    for (const Case& c : rates) {
        for (int bits : {32, 24}) {
            SCOPED_TRACE(testing::Message() << (c.rate ? c.rate : "default") << " Hz, " << bits << " bits");
            std::vector<std::string> args = {"--notes", "60:0:0.5,64:0.25:1", "--tail", "0.25", "--out", "x.wav"};
            if (c.rate) args.insert(args.end(), {"--rate", c.rate});
            if (bits == 24) args.insert(args.end(), {"--bits", "24"});
            const Outcome r = run(args);
            ASSERT_EQ(r.status, 0) << r.err;
            const WavFile w = wav("x.wav");
            ASSERT_TRUE(w.ok) << w.problem;
            const uint32_t frames = uint32_t(std::llround(seconds * c.sample_rate));
            const uint16_t block = uint16_t(2 * bits / 8);
            EXPECT_EQ(w.format, bits == 32 ? 3 : 1);  // IEEE float, PCM
            EXPECT_EQ(w.channels, 2);
            EXPECT_EQ(w.rate, c.header_rate);
            EXPECT_EQ(w.bits, bits);
            EXPECT_EQ(w.block_align, block);
            EXPECT_EQ(w.byte_rate, c.header_rate * block);
            EXPECT_EQ(w.data_size, frames * block);
            EXPECT_EQ(w.riff_size, w.file_size - 8);
            EXPECT_EQ(w.has_fact, bits == 32);
            if (w.has_fact) EXPECT_EQ(w.fact_frames, frames);
            EXPECT_GT(rms(w.left, 0, w.left.size()), 0.01);
            EXPECT_GT(rms(w.right, 0, w.right.size()), 0.01);
        }
    }
}

TEST_F(Program, A4OnASineHasItsSpectralPeakAt440Hz) {
    const std::string patch = file("sine.bin", kSinePatch);
    for (const char* rate : {"44118", "44100", "48000", "96000"}) {
        SCOPED_TRACE(rate);
        const Outcome r = run({"--patch", patch, "--notes", "69:0:1", "--tail", "0.1", "--rate", rate, "--out", "a4.wav"});
        ASSERT_EQ(r.status, 0) << r.err;
        const WavFile w = wav("a4.wav");
        ASSERT_TRUE(w.ok) << w.problem;
        const int log2_size = w.rate > 48000 ? 16 : 15;  // about 0.7 s of the held note
        EXPECT_NEAR(peak_hz(w.left, size_t(0.1 * w.rate), log2_size, w.rate), 440.0, 0.5);
    }
}

// Moves in the note list, heard as the held note's pitch: A4 on a sine, from 1 s a semitone knob
// at its top (+12), the mod wheel or aftertouch at its top through a matrix slot set up by moves,
// or the bend at its top (+2 semitones, the default bend range).
TEST_F(Program, MovesInTheNoteListChangeTheHeldNotesPitch) {
    const std::string patch = file("sine.bin", kSinePatch);
    struct Case {
        std::string move;
        double hz;
    };
    // A matrix slot from a controller to A's semitones at +100 % moves them by +12 at the top.
    sw_init();
    const auto knob_of_choice = [](int32_t p, int32_t i) { return std::to_string(i * 65535 / (sw_steps(p) - 1)); };
    const auto slot_from = [&](int32_t source) {
        return "param:0:" + std::to_string(M1_SRC) + ":" + knob_of_choice(M1_SRC, source) + ",param:0:" +
               std::to_string(M1_DEST) + ":" + knob_of_choice(M1_DEST, sw_param_dest(A_SEMI)) + ",param:0:" +
               std::to_string(M1_AMT) + ":65535";
    };
    const Case cases[] = {
        {"param:1:" + std::to_string(A_SEMI) + ":65535", 880.0},
        {slot_from(14) + ",cc:1:wheel:16383", 880.0},
        {slot_from(15) + ",cc:1:aftertouch:16383", 880.0},
        {"bend:1:8191", 440.0 * std::pow(2.0, 2.0 / 12.0)},
        {"bend:1:-8192,bend:1:0", 440.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        const Outcome r = run({"--patch", patch, "--notes", "69:0:2," + c.move, "--tail", "0", "--out", "m.wav"});
        ASSERT_EQ(r.status, 0) << r.err;
        const WavFile w = wav("m.wav");
        ASSERT_TRUE(w.ok) << w.problem;
        EXPECT_NEAR(peak_hz(w.left, size_t(0.5 * w.rate), 14, w.rate), 440.0, 1.0) << "before the move";
        EXPECT_NEAR(peak_hz(w.left, size_t(1.4 * w.rate), 14, w.rate), c.hz, 1.0) << "after it";
    }
}

TEST_F(Program, NotesStartAtTheirTime) {
    const std::string patch = file("sine.bin", kSinePatch);
    for (const char* rate : {"44118", "48000"}) {
        SCOPED_TRACE(rate);
        const Outcome r = run({"--patch", patch, "--notes", "69:0.5:0.5", "--tail", "0.5", "--rate", rate, "--out", "t.wav"});
        ASSERT_EQ(r.status, 0) << r.err;
        const WavFile w = wav("t.wav");
        ASSERT_TRUE(w.ok) << w.problem;
        const double rt = w.rate;
        size_t onset = 0;
        while (onset < w.left.size() && std::fabs(w.left[onset]) < 1e-3) ++onset;
        EXPECT_NEAR(double(onset) / rt, 0.5, 0.0005) << "the first sound";
        EXPECT_GT(rms(w.left, size_t(0.505 * rt), size_t(0.95 * rt)), 0.01) << "the note while it is held";
    }
}

TEST_F(Program, MidiFileIsTimedByItsTempoMap) {
    // 480 ticks per quarter: 120 BPM to tick 480 (0.5 s), then 60 BPM; the note ends at tick 960, 1.5 s.
    const std::string midi = file("song.mid", smf(1, 480, {track({{0, tempo(500000)}, {480, tempo(1000000)}}),
                                                           track({{0, {0x90, 69, 100}}, {960, {0x80, 69, 0}}})}));
    const Outcome r = run({"--midi", midi, "--tail", "0.5", "--rate", "48000", "--out", "m.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    const WavFile w = wav("m.wav");
    ASSERT_TRUE(w.ok) << w.problem;
    EXPECT_EQ(w.left.size(), 96000u);
    EXPECT_GT(rms(w.left, 0, 48000), 0.01);
}

// More events at one instant than the engine's note queue holds (a note-on may take two entries)
// all arrive, in order and at most a few frames late.
TEST_F(Program, BurstsBeyondTheNoteQueueLoseNoEvent) {
    // 40 notes one after another, all released at 1 s: the 40 releases arrive together.
    std::string released;
    for (int i = 0; i < 40; ++i)
        released += (i ? "," : "") + std::to_string(40 + i) + ":" + std::to_string(0.01 * i) + ":" +
                    std::to_string(1.0 - 0.01 * i);
    Bytes same_key_ons;  // 17 note-ons of one key at tick 0, its note-off at tick 960 (1 s)
    for (int i = 0; i < 17; ++i) append(same_key_ons, {0x00, 0x90, 69, 100});
    append(same_key_ons, {0x87, 0x40, 0x80, 69, 0, 0x00, 0xFF, 0x2F, 0x00});
    const std::string midi = file("ons.mid", smf(0, 480, {chunk("MTrk", same_key_ons)}));
    // A loaded patch makes the first render begin the sound's reset, which leaves the queue alone.
    const std::string patch = file("sine.bin", kSinePatch);
    const std::vector<std::vector<std::string>> renders = {{"--notes", released}, {"--midi", midi, "--patch", patch}};
    for (const std::vector<std::string>& input : renders) {
        SCOPED_TRACE(input[0]);
        std::vector<std::string> args = input;
        args.insert(args.end(), {"--tail", "2", "--out", "b.wav"});
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const WavFile w = wav("b.wav");
        ASSERT_TRUE(w.ok) << w.problem;
        EXPECT_GT(rms(w.left, size_t(0.5 * kEngineRate), size_t(kEngineRate)), 0.01) << "the notes sound";
        EXPECT_LT(rms(w.left, size_t(2.5 * kEngineRate), w.left.size()), 1e-4) << "every note was released";
    }
}

TEST_F(Program, WithoutArgumentsPlaysTheDemoIntoTheCurrentFolderAndSaysWhere) {
    const Outcome r = run({});
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path demo = fs::canonical(dir_ / "vorna-demo.wav");
    EXPECT_NE(r.out.find(demo.string()), std::string::npos) << r.out;
    const WavFile w = wav("vorna-demo.wav");
    ASSERT_TRUE(w.ok) << w.problem;
    EXPECT_EQ(w.rate, 44118u);
    EXPECT_EQ(w.format, 3);
    EXPECT_GT(double(w.left.size()) / kEngineRate, 4.0) << "a few bars";
    EXPECT_GT(rms(w.left, 0, w.left.size()), 0.01);
}

TEST_F(Program, TheDemoToursFourPresetsUnlessASoundIsChosen) {
    ASSERT_EQ(run({}).status, 0);
    const WavFile tour = wav("vorna-demo.wav");
    ASSERT_TRUE(tour.ok) << tour.problem;
    const Outcome chosen = run({"--preset", "0", "--out", "p0.wav"});
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_NE(chosen.out.find("factory preset 0"), std::string::npos) << chosen.out;
    const WavFile one = wav("p0.wav");
    ASSERT_TRUE(one.ok) << one.problem;
    ASSERT_EQ(one.left.size(), tour.left.size());
    // Four parts of eight beats a beat apart at 0.6 s a beat: each part sounds, and the sound of
    // each differs from the same notes on preset 0.
    for (int part = 0; part < 4; ++part) {
        const size_t from = size_t((part * 5.4 + 0.3) * kEngineRate), to = size_t((part * 5.4 + 4.5) * kEngineRate);
        EXPECT_GT(rms(tour.left, from, to), 0.01) << "part " << part;
        double difference = 0;
        for (size_t i = from; i < to; ++i) difference += std::fabs(tour.left[i] - one.left[i]);
        EXPECT_GT(difference / double(to - from), 0.005) << "part " << part;
    }
}

TEST_F(Program, TheDemoStaysBelowTheSoftClipKnee) {
    // Below the knee the soft clip passes samples unchanged, so the output's peak is the peak before it.
    const Outcome r = run({});
    ASSERT_EQ(r.status, 0) << r.err;
    const WavFile w = wav("vorna-demo.wav");
    ASSERT_TRUE(w.ok) << w.problem;
    double peak = 0;
    for (const std::vector<double>* side : {&w.left, &w.right})
        for (double x : *side) peak = std::max(peak, std::fabs(x));
    EXPECT_LT(peak, double(CLIP_KNEE_Q24) / double(1 << 24));
}

TEST_F(Program, PresetZeroPlaysWhenPresetsExist) {
    sw_init();
    const Outcome r = run({"--preset", "0", "--notes", "60:0:0.5", "--out", "p.wav"});
    if (sw_preset_count() == 0) {
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find("preset 0 does not exist"), std::string::npos) << r.err;
    } else {
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(std::string("factory preset 0 \"") + sw_preset_name(0) + "\""), std::string::npos) << r.out;
        EXPECT_TRUE(wav("p.wav").ok);
    }
}

TEST_F(Program, HelpPrintsUsage) {
    const Outcome r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("usage: vorna-render", 0), 0u) << r.out;
    for (const char* option : {"--preset", "--patch", "--notes", "--midi", "--out", "--rate", "--bits", "--tail"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST_F(Program, ListPresetsPrintsEveryPresetWithItsCategory) {
    const Outcome r = run({"--list-presets"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(r.out.substr(at, end - at));
    ASSERT_EQ(lines.size(), size_t(sw_preset_count()));
    for (int32_t i = 0; i < sw_preset_count(); ++i)
        EXPECT_EQ(lines[size_t(i)].substr(lines[size_t(i)].size() - std::strlen(sw_preset_name(i))), sw_preset_name(i));
    EXPECT_EQ(lines[0].substr(0, 12), "  0  BASS   ");
    EXPECT_EQ(lines[71], " 71  SEQ    TRANCE GATE");
    EXPECT_EQ(lines[84], " 84  SYNTH  SUPERSAW");
}

TEST_F(Program, RefusesBadArgumentsAndInputsWithAMessageAndNoFile) {
    file("cut.bin", {4, 2, 0});
    Bytes big;
    for (int i = 0; i < 8196 / 4; ++i) append(big, {4, 2, 0, 0xC0});
    file("big.bin", big);
    file("bad.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 2, 0, 1, 0, 96});
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"stray"}, "unexpected argument \"stray\""},
        {{"--rate"}, "--rate needs a value"},
        {{"--rate", "22050"}, "the rate must be 44118, 44100, 48000 or 96000"},
        {{"--rate=48k"}, "the rate must be"},
        {{"--bits", "16"}, "the bits must be 32 (float) or 24 (PCM)"},
        {{"--tail", "-1"}, "the tail must be"},
        {{"--tail", "1", "--tail", "2"}, "--tail is given twice"},
        {{"--preset", "x"}, "the preset must be a whole number"},
        {{"--preset", "100"}, "preset 100 does not exist"},
        {{"--preset", "0", "--patch", "cut.bin"}, "--preset or --patch, not both"},
        {{"--notes", "60:0:1", "--midi", "bad.mid", "--out", "x.wav"}, "--notes or --midi, not both"},
        {{"--notes", "60:0:1"}, "--out FILE is needed"},
        {{"--notes", "60:0", "--out", "x.wav"}, "--notes: note 1 \"60:0\""},
        {{"--notes", "60:0:4000", "--out", "x.wav"}, "more than an hour"},
        {{"--notes", "60:0:1,bend:0:9000", "--out", "x.wav"}, "--notes: bend 2 \"bend:0:9000\": the bend"},
        {{"--notes", "60:0:1,param:0.5:425:0", "--out", "x.wav"}, "param:0.5:425:0: there is no parameter 425"},
        {{"--notes", "60:0:1,param:0.5:" + std::to_string(A_TABLE_NAME) + ":0", "--out", "x.wav"},
         "(TABLE NAME) takes no knob value"},
        {{"--midi", "missing.mid", "--out", "x.wav"}, "cannot read missing.mid"},
        {{"--midi", "bad.mid", "--out", "x.wav"}, "bad.mid: format 2 is not supported"},
        {{"--patch", "missing.bin", "--out", "x.wav"}, "cannot read missing.bin"},
        {{"--patch", "cut.bin", "--out", "x.wav"}, "cut.bin: malformed patch"},
        {{"--patch", "big.bin", "--out", "x.wav"}, "big.bin: the patch has 8196 bytes, more than the 8192"},
        {{"--notes", "60:0:1", "--out", "no-such-folder/x.wav"}, "cannot write no-such-folder/x.wav"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        const Outcome r = run(c.args);
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(r.err.rfind("vorna-render: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "x.wav"));
        EXPECT_FALSE(fs::exists(dir_ / "vorna-demo.wav"));
    }
}

TEST_F(Program, RefusesNamedPipesAsInputsAndOutput) {
    ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    const std::string midi = file("song.mid", smf(0, 96, {track({{0, {0x90, 60, 100}}, {96, {0x80, 60, 0}}})}));
    struct Case {
        std::vector<std::string> args;
        const char* helper;  // the pipe's other end, in the background: a program that opens the pipe goes on
        const char* message;
    };
    const Case cases[] = {
        {{"--patch", "pipe", "--notes", "60:0:1", "--out", "x.wav"}, ": >pipe &", "cannot read pipe: it is not a regular file"},
        {{"--midi", "pipe", "--out", "x.wav"}, ": >pipe &", "cannot read pipe: it is not a regular file"},
        {{"--midi", midi, "--out", "pipe"}, "cat pipe >/dev/null &", "cannot write pipe: it is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Opening the pipe for reading and writing afterwards releases a helper still waiting for the program.
        const Outcome r = run(c.args, std::string(c.helper) + " ", "exec 3<>pipe;");
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find("vorna-render: " + std::string(c.message)), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "x.wav"));
    }
}

// The files the test itself did not write.
std::vector<std::string> left_behind(const fs::path& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.path().filename() != "stdout" && e.path().filename() != "stderr") names.push_back(e.path().filename());
    return names;
}

TEST_F(Program, AFailedWriteIsReportedAndLeavesNoFile) {
    // Files may grow to 64 KiB; beyond that a write fails, or the process gets the signal for it
    // (by default it would end the process).
    for (const char* before : {"trap '' XFSZ; ulimit -f 64; ", "ulimit -f 64; "}) {
        SCOPED_TRACE(before);
        const Outcome r = run({"--notes", "60:0:1", "--out", "x.wav"}, before);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find("vorna-render: cannot write x.wav: "), std::string::npos) << r.err;
        EXPECT_EQ(left_behind(dir_), std::vector<std::string>{});
    }
}

uintmax_t largest_file(const fs::path& dir) {
    uintmax_t largest = 0;
    std::error_code ec;  // a file may go while the folder is read
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) largest = std::max(largest, e.file_size(ec));
    return largest;
}

TEST_F(Program, AStoppedRenderLeavesTheEarlierFileAsItWas) {
    file("x.wav", {'o', 'l', 'd'});
    const std::string out = (dir_ / "x.wav").string();
    const char* argv[] = {VORNA_RENDER_PROGRAM, "--notes", "60:0:3500", "--out", out.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, VORNA_RENDER_PROGRAM, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    // Stopped once what it writes (under any name) holds 200 KiB of the hour it would render.
    pid_t ended = 0;
    int status = 0;
    while (ended == 0 && largest_file(dir_) < (200u << 10)) {
        ended = waitpid(pid, &status, WNOHANG);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(ended, 0) << "the render ended before it was stopped";
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(slurp(dir_ / "x.wav") == "old") << "x.wav holds " << fs::file_size(dir_ / "x.wav") << " bytes";
    EXPECT_EQ(left_behind(dir_), std::vector<std::string>{"x.wav"});
}

}  // namespace
