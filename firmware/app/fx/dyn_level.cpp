// The dynamics' dB conversions by table.
#include "dyn_level.h"

#include "fixed.h"

namespace {

#include "level_tables.inc"

// Converts linear levels to dB and back in integer arithmetic: whole octaves become shifts and the
// fraction is interpolated between two table entries; times become one-pole coefficients through a
// power of two.
constexpr int32_t SAMPLES_PER_SECOND = 44117;
constexpr uint64_t LOG2_E_Q24_Q16 = uint64_t{24204406} << 16;  // 1.442695 in Q24, times 2^16

int32_t top_bit(uint64_t v) { return 63 - __builtin_clzll(v); }

}  // namespace

int32_t log2_q16(uint64_t v) {
    if (v == 0) return INT32_MIN;
    const int32_t e = top_bit(v);
    const uint64_t m = v << (63 - e);  // leading one at bit 63
    const uint32_t i = uint32_t(m >> 55) & 255;
    const int32_t frac = int32_t((m >> 39) & 0xffff);
    const int32_t lo = kLog2Table[i], hi = kLog2Table[i + 1];
    return e * 65536 + lo + (((hi - lo) * frac) >> 16);
}

int32_t level_db_q16(uint32_t amplitude_q24) {
    if (amplitude_q24 == 0) return DB_SILENCE_Q16;
    const int32_t octaves = log2_q16(amplitude_q24) - 24 * 65536;
    return int32_t((int64_t(octaves) * DB_PER_OCTAVE_Q16) >> 16);
}

int32_t gain_from_db_q24(int32_t db_q16) {
    const int64_t x = int64_t(db_q16) * 10885;  // Q32 octaves
    // The shift floors, so f stays positive below 0 dB: -6 dB is -0.9966 octaves, giving n = 7 and
    // f = 226.
    const int32_t n = int32_t(x >> 32) + 8;
    // n reaches 14 at 6 octaves, about +36.1 dB.
    if (n >= 14) return INT32_MAX;
    if (n < -17) return 0;
    const uint32_t f = uint32_t(x >> 16) & 0xffff;
    const int32_t lo = kExp2Table[f >> 8], hi = kExp2Table[(f >> 8) + 1];
    const int32_t v = lo + (((hi - lo) * int32_t(f & 255)) >> 8);
    return n >= 0 ? v << n : v >> -n;
}

int32_t one_pole_q24(uint32_t time_ms_q16) {
    const uint64_t scaled = uint64_t(time_ms_q16) * SAMPLES_PER_SECOND;
    if (scaled < 65537000) return ONE_Q24;
    // Passed on below as 32 bits, so the time has to stay under 65536 samples, about 1485 ms; the
    // header's time law ends at 1000 ms.
    const uint64_t samples_q16 = udiv64(scaled, 1000);
    const uint64_t octaves_q24 = udiv64(LOG2_E_Q24_Q16, uint32_t(samples_q16));
    return ONE_Q24 - int32_t(exp2_q24(-int32_t(octaves_q24), 24));
}
