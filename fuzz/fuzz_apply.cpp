// sw_apply: bit 0 of the first byte chooses the reset, the rest is the record stream.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::init_engine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzz::reset_engine();
    int32_t reset = data[0] & 1;
    int32_t n = fuzz::put_bytes(data + 1, size - 1);
    int32_t r = sw_apply(n, reset);
    fuzz::check_result("sw_apply result", r);
    fuzz::consistency_pass(r == 0);
    return 0;
}
