// sw_decode: the whole input is the record stream.
#include "fuzz_common.h"

// Each input is decoded on a freshly reset engine, which must mark the parameters changed even
// when the result is -1; that result also loosens the consistency pass.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::init_engine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::reset_engine();
    int32_t n = fuzz::put_bytes(data, size);
    int32_t r = sw_decode(n);
    fuzz::check_result("sw_decode result", r);
    for (int32_t p = 0; p < fuzz::kParams; ++p)
        if (!sw_changed(p)) fuzz::fail("sw_decode left a parameter unmarked", p, 0);
    fuzz::consistency_pass(r == 0);
    return 0;
}
