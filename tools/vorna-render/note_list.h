// Notes written on the command line: "note:start:length[:velocity],..." with times in seconds.
#pragma once

#include <string_view>
#include <vector>

#include "note_event.h"
#include "result.h"

constexpr int kDefaultVelocity = 100;

// The note-ons and note-offs of the list, in time order (see note_events).
Result<std::vector<NoteEvent>> parse_note_list(std::string_view text);
