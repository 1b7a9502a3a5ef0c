// "MG DIRTY": four saturating one-pole stages in a feedback loop, solved for the output each
// sample by at most four Newton corrections.
#pragma once

#include <stdint.h>

#include "model_state.h"

// The solved output (Q24) for an input (Q24, drive applied) and how many corrections it took.
struct DirtySolution {
    int32_t y;
    int32_t corrections;
};
DirtySolution dirty_solve(const DirtyCoeffs& c, const DirtyRun& r, int32_t in);
// tanh of a Q24 value, Q24: the table over -8..+8, +-1.0 outside.
int32_t tanh_q24(int64_t x);
