// The matrix sums: each active slot's reach over its destination from the sources of a sub-block.
#pragma once

#include <stdint.h>

#include "matrix_setup.h"

// A shaped source value: f(t) = (1 - a^t) / (1 - a), the envelope curve law as a rise (Q24 in and
// out, 0..1.0).
int32_t matrix_curve_q24(const CurveShape& c, int32_t t_q24);

// What slot s adds to its destination's sum (Q16) with the source values src (Q24, indexed by
// ModSource).
int32_t slot_contribution(const MatrixSetup& m, const MatrixSlot& s, const int32_t src[MOD_SOURCE_VALUES]);

// The sums of the destinations the global slots target: each from its static offset plus the
// slots, clamped to +-65536. The other sums are left as they are (0 for a fresh array).
void matrix_sums(const MatrixSetup& m, const int32_t src[MOD_SOURCE_VALUES], int32_t sums[DEST_COUNT]);

// The same for destinations first..last only: every sum of the range is written, 0 plus its
// offset where no slot targets it.
void matrix_sums_range(const MatrixSetup& m, const int32_t src[MOD_SOURCE_VALUES], int32_t first, int32_t last,
                       int32_t sums[DEST_COUNT]);
