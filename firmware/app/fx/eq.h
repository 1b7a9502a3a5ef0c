// The EQ effect: two trapezoidal state-variable bands in series, a low band (low shelf, peak or
// high-pass) and a high band (high shelf, peak or low-pass).
#pragma once

#include <stdint.h>

constexpr int32_t EQ_BANDS = 2;

enum EqType : uint8_t { EQ_SHELF, EQ_PEAK, EQ_PASS };

// Q24: g = tan(pi f / rate) (bent by the shelf gain), 1 / (1 + g (g + k)), damping k, and the
// weights of the input, the band-pass and the low-pass.
struct EqCoeffs {
    int32_t g, normaliser, k, m0, m1, m2;
};

struct EqState {
    EqCoeffs now[EQ_BANDS], target[EQ_BANDS];
    int32_t z[2][EQ_BANDS][2];  // per channel, per band, the two memories
};

void eq_setup(EqState& s, const uint8_t* image, uint64_t tempo_rate_q33, bool fresh);
// Processes a block in place (Q24); `right` is null when the signal is mono. The output replaces
// the signal (no mix).
void eq_process(EqState& s, int32_t* left, int32_t* right, int32_t frames);
void eq_copy_left_to_right(EqState& s);
