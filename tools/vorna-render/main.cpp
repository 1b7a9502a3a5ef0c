// vorna-render: renders notes (a note list, a MIDI file or the demo phrase) on a VORNA sound into a
// WAV file at the engine's rate or converted to 44100, 48000 or 96000 Hz.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "demo_phrase.h"
#include "engine_session.h"
#include "input_file.h"
#include "midi_file.h"
#include "note_list.h"
#include "resampler.h"
#include "wav_writer.h"

namespace {

// Carries a rendering from the parsed options to a finished WAV file. run collects the events,
// fixes the length, starts the engine and opens the output; play_events then pushes blocks through
// a sink that converts the rate if needed, writes, and stops at the planned frame count. Inputs
// and sound are checked before the output is opened, so a mistake there leaves no new file behind.
// Failures travel up as messages, which main prints and turns into the exit code.
constexpr double kMaxSeconds = 3600;              // longest rendering, tail included
constexpr uint64_t kMaxMidiBytes = 64u << 20;
constexpr int kChannels = 2;

// Without notes and without a chosen sound, the demo moves through its own factory presets.
bool plays_demo_tour(const Options& o) {
    return !o.notes && o.midi_path.empty() && !o.preset && o.patch_path.empty();
}

Result<std::vector<NoteEvent>> notes_of(const Options& o) {
    if (o.notes) {
        Result<std::vector<NoteEvent>> events = parse_note_list(*o.notes);
        if (!events) return Error{"--notes: " + events.message()};
        return events;
    }
    if (!o.midi_path.empty()) {
        Result<std::vector<uint8_t>> bytes = read_input_file(o.midi_path, kMaxMidiBytes);
        if (!bytes) return Error{bytes.message()};
        Result<MidiNotes> midi = read_midi(*bytes);
        if (!midi) return Error{o.midi_path + ": " + midi.message()};
        if (midi->events.empty()) return Error{o.midi_path + ": the file has no notes"};
        return midi->events;
    }
    // A chosen sound would be replaced by the demo's own preset changes, so they are taken out.
    return plays_demo_tour(o) ? demo_phrase() : without_preset_changes(demo_phrase());
}

const char* format_name(SampleFormat f) { return f == SampleFormat::kFloat32 ? "32-bit float" : "24-bit PCM"; }

Status run(const Options& o) {
    Result<std::vector<NoteEvent>> events = notes_of(o);
    if (!events) return Error{events.message()};
    const double seconds = last_event_seconds(*events) + o.tail_seconds;
    // Tested before the engine starts and before the output file is opened.
    if (seconds > kMaxSeconds) return Error{"the rendering would last more than an hour"};

    std::optional<std::vector<uint8_t>> patch;
    if (!o.patch_path.empty()) {
        // A ceiling of 1048576 bytes for the read alone; start_engine compares the size with the
        // engine's own buffer and names that limit.
        Result<std::vector<uint8_t>> bytes = read_input_file(o.patch_path, 1u << 20);
        if (!bytes) return Error{bytes.message()};
        patch = std::move(*bytes);
    }
    Result<std::string> sound = start_engine(o.preset, patch);
    if (!sound) return Error{(o.patch_path.empty() ? "" : o.patch_path + ": ") + sound.message()};

    const bool native = o.rate == kNativeRate;
    // At the native rate the length comes from the exact rate, not the rounded 44118: 10 s are
    // 441176 frames, where the rounded rate would give 441180.
    const uint64_t frames = uint64_t(std::llround(seconds * (native ? kEngineRate : double(o.rate))));
    Result<WavWriter> wav = WavWriter::open(o.out_path, o.rate, kChannels, o.format);
    if (!wav) return Error{wav.message()};

    std::optional<Resampler> resampler;
    // The source rate is passed as the fraction 750000 / 17, which a whole number of hertz could
    // not express.
    if (!native) resampler.emplace(kEngineRateNum, kEngineRateDen, o.rate, kChannels);
    std::vector<float> converted;
    const BlockSink sink = [&](const float* block, size_t count) -> Result<bool> {
        const float* out = block;
        if (resampler) {
            resampler->push(block, count);
            converted.clear();
            // From here count means converted frames, which need not match the number pushed in.
            count = resampler->pull(converted);
            out = converted.data();
        }
        // Cuts the last block to the planned length. One second at the native rate is 44118
        // frames: after 344 full blocks, 44032 frames, 86 of the next 128 are taken. The total
        // thus never passes frames and the subtraction cannot wrap.
        const uint64_t take = std::min<uint64_t>(count, frames - wav->frames());
        Status s = wav->write(out, size_t(take));
        if (!s) return Error{s.message()};
        // False at the planned length is what ends play_events, which has no end of its own.
        return wav->frames() < frames;
    };
    // play_events renders a block before it asks the sink, so a rendering of no frames skips it.
    Status played = frames == 0 ? Status(Done{}) : play_events(*events, sink);
    // A failed rendering is not closed; it shares the path below with a failed close, where the
    // output is discarded.
    Status closed = played ? wav->close() : played;
    if (!closed) {
        wav->discard();
        return closed;
    }

    std::error_code ec;
    // If the absolute path cannot be formed, ec is set and the message shows the path as it was
    // given.
    const std::filesystem::path where = std::filesystem::absolute(o.out_path, ec).lexically_normal();
    std::printf("wrote %s: %.2f s, %d Hz, %s stereo, %s\n", (ec ? o.out_path : where.string()).c_str(), seconds,
                int(o.rate), format_name(o.format), plays_demo_tour(o) ? "the demo's factory presets" : sound->c_str());
    // Clipping is a warning on stderr; the file stays and the exit code is still 0.
    if (wav->clipped() > 0)
        std::fprintf(stderr, "vorna-render: %llu samples beyond full scale were clipped\n",
                     static_cast<unsigned long long>(wav->clipped()));
    return Done{};
}

}  // namespace

// Exit code 2 means the options were wrong, 1 that the rendering failed, 0 success, help and the
// preset list included.
int main(int argc, char** argv) {
    Result<Options> options = parse_arguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) {
        std::fprintf(stderr, "vorna-render: %s\n", options.message().c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(usage_text(), stdout);
        return 0;
    }
    if (options->list_presets) {
        std::fputs(preset_list().c_str(), stdout);
        return 0;
    }
    Status done = run(*options);
    if (!done) {
        std::fprintf(stderr, "vorna-render: %s\n", done.message().c_str());
        return 1;
    }
    return 0;
}
