// The delay's echo times for the editor's picture, from the edited patch and the tempo.
#include "vorna_engine.h"

#include "fx/delay.h"
#include "synth/edit_state.h"
#include "synth/synth.h"

// Samples to milliseconds at the engine rate (1000 x 17 / 750,000), rounded down.
int32_t sw_delay_ms(int32_t side) {
    const int32_t samples = delay_samples(edit().image, synth_tempo().rate_q33, side == 1 ? 1 : 0);
    return int32_t(int64_t(samples) * 17 / 750);
}
