// The dimension widener.
#include "hyper_dimension.h"

#include "bytes.h"
#include "fixed.h"
#include "fx_trig.h"
#include "mod_line.h"
#include "synth/patch_read.h"

namespace {

constexpr int32_t kShortestQ16 = 43369412;    // 15 ms in samples
constexpr int32_t kSizeRangeQ16 = 289129412;  // 100 ms more at full DIM SIZE
constexpr int32_t kTapRatioQ16 = 77332;       // 1.18 from one tap to the next
constexpr int32_t kTapGlideQ24 = 19014;       // 0.0011333 of the way per sample
constexpr uint32_t kRotation = 44251;         // 0.4545 Hz

}  // namespace

void dimension_setup(DimensionState& d, const uint8_t* image, bool fresh) {
    const int32_t amount = int32_t(expand_24(patch_u16(image, DIM_MIX)) >> 2);
    // While the amount is 0, dimension_process returns at once and the line keeps old sound, so a
    // rise from 0 clears it before the taps can read it.
    if (fresh || (d.amount_q24 == 0 && amount != 0)) {
        fill_bytes(reinterpret_cast<uint8_t*>(d.line), 0, int32_t(sizeof d.line));
        d.pos = 0;
    }
    d.amount_q24 = amount;
    // At full DIM SIZE the first tap is about 5073.5 samples and the fourth, 1.18^3 times as long,
    // about 8336. It must stay below DIMENSION_LINE_SAMPLES, since mod_line_position wraps only
    // once.
    int32_t tap = kShortestQ16 + int32_t((int64_t(expand_24(patch_u16(image, DIM_SIZE))) * kSizeRangeQ16) >> 24);
    for (int32_t k = 0; k < DIMENSION_TAPS; ++k) {
        d.tap_target_q16[k] = tap;
        if (fresh) d.tap_q16[k] = tap;
        tap = int32_t((int64_t(tap) * kTapRatioQ16) >> 16);
    }
}

void dimension_process(DimensionState& d, int32_t* left, int32_t* right, int32_t frames) {
    if (d.amount_q24 == 0) return;
    for (int32_t i = 0; i < frames; ++i) {
        d.phase += kRotation;
        for (int32_t k = 0; k < DIMENSION_TAPS; ++k)
            d.tap_q16[k] += int32_t((int64_t(d.tap_target_q16[k] - d.tap_q16[k]) * kTapGlideQ24) >> 24);
        // Dropping 11 bits from Q24 lets the 16-bit line hold sums up to +-4.0 before they
        // saturate.
        d.line[d.pos] = int16_t(clamp_i64((int64_t(left[i]) + right[i]) >> 11, -32768, 32767));
        int32_t tap[DIMENSION_TAPS];
        for (int32_t k = 0; k < DIMENSION_TAPS; ++k)
            tap[k] = mod_line_linear(d.line, DIMENSION_LINE_SAMPLES, mod_line_position(d.pos, d.tap_q16[k], DIMENSION_LINE_SAMPLES));
        // Advanced only after the reads, because the tap delays count back from the sample just
        // written.
        if (++d.pos == DIMENSION_LINE_SAMPLES) d.pos = 0;
        // At phase 0 this is tap 3 less tap 1; a quarter turn later it is tap 0 less tap 2.
        const int64_t turned = ((int64_t(tap[3]) - tap[1]) * fx_cos_q24(d.phase) + (int64_t(tap[0]) - tap[2]) * fx_sin_q24(d.phase)) >> 24;
        const int32_t s = int32_t(clamp_i64((turned * d.amount_q24) >> 24, INT32_MIN / 2, INT32_MAX / 2));
        // The opposite signs make the widening cancel in left + right, unless a clamp acts.
        left[i] = int32_t(clamp_i64(int64_t(left[i]) + s, INT32_MIN, INT32_MAX));
        right[i] = int32_t(clamp_i64(int64_t(right[i]) - s, INT32_MIN, INT32_MAX));
    }
}
