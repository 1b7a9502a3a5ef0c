// The command line of vorna-render.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "result.h"
#include "wav_writer.h"

constexpr int32_t kNativeRate = 44118;  // the engine's 750000 / 17 Hz, rounded for the file header
constexpr const char* kDemoFile = "vorna-demo.wav";

struct Options {
    bool help = false;
    bool list_presets = false;
    std::optional<int32_t> preset;  // factory preset; neither this nor a patch: preset 0 when there is one
    std::string patch_path;         // a file of patch records
    std::optional<std::string> notes;  // a note list; neither this nor a MIDI file: the demo phrase
    std::string midi_path;
    std::string out_path = kDemoFile;
    int32_t rate = kNativeRate;
    SampleFormat format = SampleFormat::kFloat32;
    double tail_seconds = 1.0;
};

// The options of argv[1..]; an error names the offending argument.
Result<Options> parse_arguments(const std::vector<std::string>& args);

const char* usage_text();
