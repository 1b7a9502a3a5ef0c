// The generated band tables of the wavetable store (tools/gen_wavetables writes band_tables.inc).
#include "band_tables.h"

#include "band_tables.inc"
