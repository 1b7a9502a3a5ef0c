// The fixed NRPN numbers of the parameters: a number, once given, always names the same one.
#include "nrpn_table.h"

namespace {

// Runs of consecutive NRPN numbers naming consecutive parameters.
struct Run {
    int16_t nrpn, param, count;
};

constexpr Run kRuns[] = {
    {0, 0, 90},      // A_TABLE .. LEVEL
    {90, 91, 57},    // MONO .. REVERB_DAMP
    {147, 182, 4},   // RAND_CUT .. RAND_VOL
    {151, 191, 125}, // HYPER_ON .. MACRO4
    {276, 318, 12},  // FILTER_A .. E3_CURVE_R
    {288, 334, 4},   // L1_SMOOTH .. L4_SMOOTH
    {292, 340, 77},  // L1_DEPTH .. NOISE_PITCH
    {369, 421, 1},   // CHORD
};

constexpr int32_t total_numbers() {
    int32_t n = 0;
    for (const Run& r : kRuns) n += r.count;
    return n;
}
static_assert(total_numbers() == NRPN_COUNT, "the runs give every NRPN number once");

}  // namespace

int32_t nrpn_param(int32_t nrpn) {
    for (const Run& r : kRuns)
        if (nrpn >= r.nrpn && nrpn < r.nrpn + r.count) return r.param + (nrpn - r.nrpn);
    return -1;
}

int32_t param_nrpn(int32_t p) {
    for (const Run& r : kRuns)
        if (p >= r.param && p < r.param + r.count) return r.nrpn + (p - r.param);
    return NRPN_NONE;
}
