// The rack's one instance of each effect, and the calls that set up, run and hand over a type.
#include "fx_effects.h"

void fx_setup(FxEffects&, int32_t, const uint8_t*, uint64_t, bool) {}

void fx_run(FxEffects&, int32_t, int32_t*, int32_t*, int32_t) {}

void fx_copy_left_to_right(FxEffects&, int32_t) {}
