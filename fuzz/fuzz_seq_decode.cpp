// sw_seq_decode: the whole input is a lanes string. Whatever it holds, the lanes left must be
// well formed, come back byte for byte through an encode and a decode, and play.
#include "fuzz_common.h"

using fuzz::fail;

namespace {

// Each input runs through decode, lane check, round trip, playback, a second lane check and the
// engine state check, in that order. All steps share one engine, so each works on the lanes the
// step before it left, and the last lane check shows that playing did not break them. Any broken
// rule traps through fail.
constexpr int32_t kLanes = 8;
constexpr int32_t kPool = 1536;
constexpr int32_t kNotes = 0x7fff;
constexpr int32_t kTicksPerBar = 384;

// The engine outlives a single input, so playback and the lanes are put back here to keep one
// input's result from depending on the last.
void reset_lanes() {
    sw_seq_play(0);
    for (int32_t l = 0; l < kLanes; ++l) {
        sw_seq_clear(l);
        sw_seq_set_bars(l, 1);
    }
}

// Every lane: a parameter a lane may have, a power-of-two length, points sorted inside the loop;
// the counts and the free points add up to the pool.
void check_lanes() {
    int32_t total = 0;
    for (int32_t l = 0; l < kLanes; ++l) {
        int32_t p = sw_seq_param(l), bars = sw_seq_bars(l), n = sw_seq_count(l);
        if (p != -1 && p != kNotes && !sw_laneable(p)) fail("a lane of a parameter no lane may have", l, p);
        // A power of two shares no bit with its predecessor: 8 & 7 is 0 and passes, 6 & 5 is 4 and
        // traps.
        if (bars < 1 || bars > 128 || (bars & (bars - 1)) != 0) fail("lane length", l, bars);
        if (p == -1 && n != 0) fail("an empty lane holds points", l, n);
        const uint16_t* points = sw_seq_points(l);
        if (!points) fail("sw_seq_points of a lane is null", l, 0);
        for (int32_t i = 0; i < n; ++i) {
            // Points are pairs of 16-bit values with the position first, so point i starts at 2 *
            // i. One bar allows positions 0 to 383, and 128 bars up to 49151.
            if (points[2 * i] >= bars * kTicksPerBar) fail("a point past the loop", l, points[2 * i]);
            // Equal positions trap too, so a lane holds at most one point per tick.
            if (i > 0 && points[2 * i] <= points[2 * i - 2]) fail("points out of order", l, i);
        }
        total += n;
    }
    if (total + sw_seq_free() != kPool) fail("counts and free points do not add up", total, sw_seq_free());
}

struct Lanes {
    uint8_t bytes[8192];
    int32_t n;
};

void encode_into(Lanes* e) {
    e->n = sw_seq_encode();
    if (e->n < 0) fail("sw_seq_encode length", e->n, 0);
    // A length above the exchange buffer's size is not a failure; nothing is copied then, and
    // round_trip stops before using the bytes.
    if (e->n <= sw_buf_size()) memcpy(e->bytes, sw_buf(), size_t(e->n));
}

void round_trip() {
    static Lanes first, second;
    encode_into(&first);
    if (first.n == 0 || first.n > sw_buf_size()) return;
    memcpy(sw_buf(), first.bytes, size_t(first.n));
    if (sw_seq_decode(first.n) != 0) fail("sw_seq_decode rejects the engine's own lanes", first.n, 0);
    check_lanes();
    encode_into(&second);
    if (second.n != first.n) fail("encode, decode, encode changes the length", first.n, second.n);
    for (int32_t i = 0; i < first.n; ++i)
        if (first.bytes[i] != second.bytes[i]) fail("encode, decode, encode differs", i, 0);
}

void play() {
    sw_seq_play(1);
    for (int32_t ms = 1000; ms < 1010; ++ms) {
        const float* out = sw_render(128);
        // The test is negated so that NaN, which fails both comparisons, traps as well.
        for (int32_t i = 0; i < 256; ++i)
            if (!(out[i] >= -1.0f && out[i] <= 1.0f)) fail("a sample not finite or beyond full scale", i, 0);
        int32_t r = sw_seq_poll(ms);
        if (r != 0 && r != 1) fail("sw_seq_poll result", r, 0);
    }
    for (int32_t l = 0; l < kLanes; ++l) {
        int32_t v = sw_seq_value(l, 96 * 256);
        if (v < 0 || v > fuzz::kKnobMax) fail("sw_seq_value out of 0..65535", l, v);
    }
    sw_seq_play(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::init_engine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::reset_engine();
    reset_lanes();
    int32_t r = sw_seq_decode(fuzz::put_bytes(data, size));
    fuzz::check_result("sw_seq_decode result", r);
    // A refused input must not leave a partly decoded set of lanes behind.
    if (r == -1)
        for (int32_t l = 0; l < kLanes; ++l)
            if (sw_seq_param(l) != -1) fail("a failed decode left a lane", l, sw_seq_param(l));
    check_lanes();
    round_trip();
    play();
    check_lanes();
    fuzz::check_state();
    return 0;
}
