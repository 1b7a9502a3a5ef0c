// Knob-touch recording: the touched parameter's lane is overwritten over the span the knob is
// held, the knob's samples reduced on the fly by a slope-window filter, and two anchor points
// keep the old curve outside the touched span.
#pragma once

#include <stdint.h>

#include "seq_state.h"

constexpr uint32_t TOUCH_HOLD_MS = 350;

// A knob touch of parameter p: its lane leaves the knob to the hand for 350 ms, and while
// recording the touch is recorded, into a lane taken for p when it has none (the preferred lane
// when empty, else the first empty one). False when a lane was needed and none was free.
bool touch_param(int32_t p, uint32_t now_ms);
// Begins a touch of the lane's parameter at absolute tick t.
void touch_begin(Lane& l, int64_t t);
// One poll of a touched lane at tick t: the knob as seen now, or the end of the touch when
// recording stopped, the knob rested or a whole loop was recorded.
void touch_step(Lane& l, int64_t t, uint32_t now_ms);
// Writes what the touch still holds, with its anchors, and ends it.
void touch_finish(Lane& l);
