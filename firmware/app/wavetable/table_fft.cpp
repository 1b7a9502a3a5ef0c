// Integer radix-2 FFT of up to 256 points: Q30 twiddles from a quarter wave, rounded products.
#include "table_fft.h"

#include "band_tables.h"

// Transforms integer arrays in place: a bit-reversal permutation first, then log2n passes of
// butterflies whose twiddles come from one stored quarter wave. The quadrant of m picks direction
// and sign, so m = 100 reads entry 28. Entry 64, the peak, is needed when r is 0 in an odd
// quadrant.
int32_t sin256_q30(int32_t m) {
    int32_t r = m & 63;
    switch ((m >> 6) & 3) {
        case 0: return kQuarterSineQ30[r];
        case 1: return kQuarterSineQ30[64 - r];
        case 2: return -kQuarterSineQ30[r];
        default: return -kQuarterSineQ30[64 - r];
    }
}

int32_t cos256_q30(int32_t m) { return sin256_q30(m + 64); }

namespace {

// The product needs 64 bits; adding half a unit before the shift rounds instead of flooring.
inline int32_t mul_q30(int32_t a, int32_t w) { return int32_t((int64_t(a) * w + (1 << 29)) >> 30); }

void bit_reverse(int32_t* re, int32_t* im, int32_t n, int32_t log2n) {
    for (int32_t i = 0; i < n; ++i) {
        int32_t j = 0;
        for (int32_t b = 0; b < log2n; ++b) j |= ((i >> b) & 1) << (log2n - 1 - b);
        // Swaps each pair once: for n = 8, index 1 swaps with 4, and 4 is then skipped.
        if (j <= i) continue;
        int32_t t = re[i]; re[i] = re[j]; re[j] = t;
        t = im[i]; im[i] = im[j]; im[j] = t;
    }
}

}  // namespace

void fft_int(int32_t* re, int32_t* im, int32_t log2n, bool inverse) {
    if (log2n < 1 || log2n > FFT_MAX_LOG2) return;
    const int32_t n = 1 << log2n;
    bit_reverse(re, im, n, log2n);
    for (int32_t len = 2; len <= n; len <<= 1) {
        const int32_t half = len >> 1;
        const int32_t step = FFT_MAX_POINTS / len;
        for (int32_t j = 0; j < half; ++j) {
            const int32_t wr = cos256_q30(j * step);
            const int32_t wi = inverse ? sin256_q30(j * step) : -sin256_q30(j * step);
            for (int32_t i = j; i < n; i += len) {
                const int32_t k = i + half;
                const int32_t vr = mul_q30(re[k], wr) - mul_q30(im[k], wi);
                const int32_t vi = mul_q30(re[k], wi) + mul_q30(im[k], wr);
                // The lower half is written first because it still needs the old re[i] and im[i].
                re[k] = re[i] - vr;
                im[k] = im[i] - vi;
                re[i] += vr;
                im[i] += vi;
            }
        }
    }
}
