// The modulation effects' LFO rates.
#include "mod_lfo.h"

#include "fixed.h"

uint32_t mod_lfo_free_increment(uint32_t knob, uint32_t top_increment) {
    const uint64_t k = expand_24(knob & 0xffff);
    const uint64_t k2 = (k * k) >> 24;
    // The knob at half gives 1/16 of the top increment.
    return uint32_t((((k2 * k2) >> 24) * top_increment) >> 24);
}

uint32_t mod_lfo_synced_increment(uint32_t knob, uint64_t tempo_rate_q33) {
    const uint32_t step = ((knob & 0xffff) * 30 + 32767) / 65535;
    const uint64_t kinds[3] = {tempo_rate_q33, udiv64(tempo_rate_q33 * 4, 3), (tempo_rate_q33 * 3) >> 2};
    // Steps 0 to 3 give 1, 4/3, 3/2 and 2 times the lowest rate: the 3/4 kind is shifted one
    // octave further (7 / 6 = 1).
    const uint64_t rate = (kinds[step % 3] << ((2 * step + 3) / 6)) >> 8;
    return rate > 0xffffffffu ? 0xffffffffu : uint32_t(rate);
}
