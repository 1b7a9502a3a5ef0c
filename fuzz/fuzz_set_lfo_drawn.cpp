// sw_set_lfo_drawn: the first byte, read as a signed number, picks the LFO (mostly out of range);
// the next 86 bytes are the shape. Any bytes after those are first applied as records, so shapes
// also land on edited patches.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::init_engine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzz::reset_engine();
    int32_t k = int8_t(data[0]);
    const uint8_t* shape = data + 1;
    size_t shape_size = size - 1 < size_t(fuzz::kDrawnShapeBytes) ? size - 1 : size_t(fuzz::kDrawnShapeBytes);
    bool complete = true;
    if (size > 1 + shape_size) {
        int32_t n = fuzz::put_bytes(shape + shape_size, size - 1 - shape_size);
        int32_t r = sw_apply(n, 0);
        fuzz::check_result("sw_apply result", r);
        complete = r == 0;
        memset(sw_buf(), 0, size_t(sw_buf_size()));
    }
    uint8_t before[fuzz::kLfos][fuzz::kDrawnShapeBytes];
    for (int32_t j = 0; j < fuzz::kLfos; ++j) memcpy(before[j], sw_lfo_drawn(j), sizeof before[j]);
    fuzz::put_bytes(shape, shape_size);
    sw_set_lfo_drawn(k);
    // The chosen LFO holds the shape in its canonical form; the others are untouched.
    uint8_t want[fuzz::kDrawnShapeBytes] = {};
    memcpy(want, shape, shape_size);
    int32_t points = want[0] == 1 || want[0] > fuzz::kDrawnMaxPoints ? 0 : want[0];
    want[0] = uint8_t(points);
    memset(want + 1 + fuzz::kDrawnPointBytes * points, 0,
           size_t(fuzz::kDrawnShapeBytes - 1 - fuzz::kDrawnPointBytes * points));
    for (int32_t j = 0; j < fuzz::kLfos; ++j) {
        const uint8_t* expected = j == k ? want : before[j];
        if (memcmp(sw_lfo_drawn(j), expected, sizeof want) != 0) fuzz::fail("drawn shape after sw_set_lfo_drawn", j, k);
    }
    fuzz::consistency_pass(complete);
    return 0;
}
