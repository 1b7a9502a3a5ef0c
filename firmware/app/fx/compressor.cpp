// The COMPRESSOR effect: chooses between the OTT and the single band.
#include "compressor.h"

#include "dyn_level.h"
#include "synth/patch_read.h"

// Runs one of two compressors on the flag stored here, which processing, channel copying and the
// meters all follow, so set-up must come first. A switch forces a fresh start because the newly
// chosen compressor's state dates from when it last ran. The single-band path still refreshes the
// OTT threshold targets for the readout.
void compressor_setup(CompressorState& s, const uint8_t* image, uint64_t, bool fresh) {
    const uint8_t ott = patch_u8(image, COMP_OTT) != 0;
    fresh = fresh || ott != s.ott;
    s.ott = ott;
    if (ott) {
        ott_setup(s.multiband, image, fresh);
    } else {
        single_comp_setup(s.single, image, fresh);
        ott_aim_thresholds(s.multiband, image);
    }
}

void compressor_process(CompressorState& s, int32_t* left, int32_t* right, int32_t frames) {
    if (s.ott)
        ott_process(s.multiband, left, right, frames);
    else
        single_comp_process(s.single, left, right, frames);
}

void compressor_copy_left_to_right(CompressorState& s) {
    if (s.ott)
        ott_copy_left_to_right(s.multiband);
    else
        single_comp_copy_left_to_right(s.single);
}

// Thresholds come from the targets, not the gliding values, and are filled in even when nothing
// runs; levels and gains of an idle compressor read as silence and 0 dB.
CompressorLive compressor_live(const CompressorState& s, bool running) {
    CompressorLive live;
    const bool ott = running && s.ott;
    const bool single = running && !s.ott;
    for (int32_t b = 0; b < OTT_BANDS; ++b) {
        live.band_level[b] = ott ? s.multiband.level_db[b] : DB_SILENCE_Q16;
        live.band_gain[b] = ott ? s.multiband.gain_db[b] : 0;
        live.band_down[b] = s.multiband.target.down_db[b];
        live.band_up[b] = s.multiband.target.down_db[b] - OTT_UPWARD_OFFSET_DB[b];
    }
    live.level = single ? s.single.level_db : DB_SILENCE_Q16;
    live.gain = single ? s.single.gain_db : 0;
    return live;
}
