// Integer radix-2 FFT of up to 256 points, for building and analysing wavetable frames.
#pragma once

#include <stdint.h>

constexpr int32_t FFT_MAX_POINTS = 256;
constexpr int32_t FFT_MAX_LOG2 = 8;

// In place, n = 2^log2n points (log2n 1..8), unscaled: forward X[k] = sum x[t] e^(-2 pi i k t / n),
// inverse the same with e^(+...). Twiddles are Q30 and each product is rounded, so the values keep
// their format; |re| + |im| summed over all points must stay below 2^30.
void fft_int(int32_t* re, int32_t* im, int32_t log2n, bool inverse);

// sin and cos of 2 pi m / 256 in Q30, any m.
int32_t sin256_q30(int32_t m);
int32_t cos256_q30(int32_t m);
