// The renderer's use of the engine's C interface: choosing the sound and playing timed notes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "note_event.h"
#include "result.h"

// The engine's sample rate, 24 MHz / 544 = 750000 / 17 Hz.
constexpr int64_t kEngineRateNum = 750000;
constexpr int64_t kEngineRateDen = 17;
constexpr double kEngineRate = double(kEngineRateNum) / double(kEngineRateDen);

// Starts the engine on a sound: factory preset `preset`, else the patch records `patch`, else
// factory preset 0 when presets exist, else the default sound. Returns the sound's description.
Result<std::string> start_engine(std::optional<int32_t> preset, const std::optional<std::vector<uint8_t>>& patch);

// Receives each rendered block (interleaved stereo floats); returns whether to go on.
using BlockSink = std::function<Result<bool>(const float* frames, size_t count)>;

// Plays the events (in time order) from engine frame 0, each at the start of the frame nearest its
// time, rendering blocks of at most 128 frames until the sink has had enough. Events beyond what
// the engine's note queue holds at one instant follow frame by frame, none lost, and the moves
// after them wait with them. A parameter move is an edit of the sound, published at once; a
// parameter that does not exist, or takes no knob value, stops the rendering with a message.
Status play_events(const std::vector<NoteEvent>& events, const BlockSink& sink);

// One line per factory preset: its number, category and name.
std::string preset_list();
