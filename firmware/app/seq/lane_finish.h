// Ending what is being recorded into a lane: its held key, then its touch.
#pragma once

#include "seq_state.h"

void finish_lane(Lane& l);
void finish_all_lanes();
