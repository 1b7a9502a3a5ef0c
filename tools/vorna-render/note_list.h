// Notes written on the command line, times in seconds: "note:start:length[:velocity],...", and
// beside them moves: "bend:time:value" (-8192..8191, 0 the centre), "cc:time:wheel|aftertouch:value"
// (0..16383) and "param:time:number:knob" (a parameter to a knob value 0..65535).
#pragma once

#include <string_view>
#include <vector>

#include "note_event.h"
#include "result.h"

constexpr int kDefaultVelocity = 100;

// The note-ons, note-offs and moves of the list, in time order, releases first at equal times and
// the rest in the order of the list (see play_order).
Result<std::vector<NoteEvent>> parse_note_list(std::string_view text);
