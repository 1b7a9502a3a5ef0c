// Parameter descriptors as the settings and the patch shape them.
#pragma once

#include <stdint.h>

#include "param_table.h"

// The descriptor as the current patch and settings shape it; p must be valid.
ParamDesc param_desc(int32_t p);
// The form the layout hash reads: independent of the patch, only the source-list count follows MIDI_CH.
ParamDesc param_desc_fixed(int32_t p);
