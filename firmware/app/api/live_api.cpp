// Entry points of the live readout and the pictures: the snapshot's getters, the LFO, chaos and
// oscillator pictures. None of them changes the sound.
#include "vorna_engine.h"

#include "engine/live_chaos.h"
#include "engine/live_lfo_wave.h"
#include "engine/live_preview.h"
#include "engine/live_snapshot.h"

namespace {

constexpr uint32_t kLfoUnused = 0xffffffffu;
// The two peaks take the indices right after the effect values, so sw_live_fx serves both from one
// numbering.
constexpr int32_t kPeakLeft = LIVE_FX_VALUES, kPeakRight = LIVE_FX_VALUES + 1;
constexpr int32_t kChaosInUse = 2 * CHAOS_COUNT;

bool is_osc(int32_t o) { return uint32_t(o) < 2u; }
bool is_envelope(int32_t k) { return uint32_t(k) < uint32_t(LIVE_ENVELOPES); }

}  // namespace

// Call this before a round of the getters below: they read the stored snapshot and do not refresh
// it themselves.
void sw_live(void) {
    live_refresh();
    live_take_peaks();
}

int32_t sw_live_table(int32_t o) { return is_osc(o) ? int32_t(live_snapshot().table[o]) : 0; }
int32_t sw_live_pos(int32_t o) { return is_osc(o) ? live_snapshot().position[o] : 0; }

int32_t sw_live_env(int32_t k) {
    if (!is_envelope(k)) return 0;
    // Position in the upper 16 bits, stage in the lower: position 3 in stage 2 gives 3 * 65536 + 2
    // = 196610.
    return int32_t(uint32_t(live_snapshot().env_position[k]) << 16 | live_snapshot().env_stage[k]);
}

int32_t sw_live_env_level(int32_t k) { return is_envelope(k) ? live_snapshot().env_level[k] : 0; }

uint32_t sw_live_lfo(int32_t k) {
    // The range test must come first, since k is also the shift count into the bit mask of LFOs in
    // use.
    if (uint32_t(k) >= uint32_t(LFO_COUNT) || !(live_snapshot().lfos_in_use >> k & 1)) return kLfoUnused;
    return live_snapshot().lfo_phase[k] >> 16;
}

int32_t sw_live_fx(int32_t i) {
    const LiveSnapshot& s = live_snapshot();
    if (uint32_t(i) < uint32_t(LIVE_FX_VALUES)) return s.fx[i];
    if (i == kPeakLeft) return s.peak[0];
    if (i == kPeakRight) return s.peak[1];
    return 0;
}

int32_t sw_live_chaos(int32_t k) {
    const LiveSnapshot& s = live_snapshot();
    // Needs its own test: a negative k would pass the signed comparison below and index before the
    // arrays.
    if (k < 0) return 0;
    if (k >= kChaosInUse) return s.chaos_in_use;
    // Even k reads x and odd k reads y of unit k / 2, so k = 5 gives chaos_y[2].
    return k & 1 ? s.chaos_y[k >> 1] : s.chaos_x[k >> 1];
}

int32_t sw_live_voice_step(void) { return live_snapshot().voice_step; }

const uint16_t* sw_lfo_wave(int32_t k, int32_t n) { return lfo_wave(k, n); }
const uint8_t* sw_chaos_trace(int32_t c, int32_t n) { return chaos_trace(c, n); }
const int16_t* sw_preview(int32_t o) { return osc_preview(o); }
const int16_t* sw_preview_at(int32_t o, int32_t position, int32_t amount) {
    return osc_preview_at(o, position, amount);
}
