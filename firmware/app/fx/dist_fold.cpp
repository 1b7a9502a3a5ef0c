// Folding by reflections at +-1, with whole pairs of reflections taken at once for large inputs.
#include "dist_fold.h"

#include "fixed.h"

const FoldLaw FOLD_LINEAR = {60621, -1682091, 207235,
                             {918720348, 786080098, 575484634, 308437798, 88600326, 7310899, 49778}};
const FoldLaw FOLD_SINE = {52429, -589824, 229376, {687194767, 439804651, 180143985, 30223145, 850706, 674, 0}};

namespace {

// Takes whole pairs while the value after them still starts another pair, so every pair taken
// is the one the reflections would make.
int32_t skip_pairs(int32_t a, const FoldLaw& law) {
    for (int32_t j = 6; j >= 0; --j) {
        const int32_t next = law.centre_q16 + int32_t(((int64_t(a) - law.centre_q16) * law.pairs_q30[j]) >> 30);
        if (next > law.pair_start_q16) a = next;
    }
    return a;
}

}  // namespace

int32_t fold_q16(int32_t u, const FoldLaw& law) {
    const bool negative = u < 0;
    int32_t a = negative ? (u == INT32_MIN ? INT32_MAX : -u) : u;
    if (a > law.pair_start_q16) a = skip_pairs(a, law);
    // Each reflection shrinks the overshoot by c (an overshoot of one step reflects to the edge),
    // so the loop ends inside -1..1 for every input.
    while (a > ONE_Q16 || a < -ONE_Q16) {
        if (a > ONE_Q16)
            a = ONE_Q16 - mul_shr(a - ONE_Q16, law.c_q16, 16);
        else
            a = -ONE_Q16 + mul_shr(-ONE_Q16 - a, law.c_q16, 16);
    }
    return negative ? -a : a;
}
