// The effects' DC blocker: a tracker that follows the signal's mean and is subtracted from it
// (a high-pass near 49 Hz).
#pragma once

#include <stdint.h>

constexpr int32_t DC_BLOCK_Q24 = 117659;  // 0.0070130 of the difference per sample

struct DcTracker {
    int32_t mean;
};

// y = z - mean; mean += c y, at least +1 when y is positive and the product rounds to 0.
inline int32_t dc_track(DcTracker& d, int32_t z) {
    const int32_t y = z - d.mean;
    int32_t step = int32_t((int64_t(DC_BLOCK_Q24) * y) >> 24);
    if (y > 0 && step == 0) step = 1;
    d.mean += step;
    return y;
}
