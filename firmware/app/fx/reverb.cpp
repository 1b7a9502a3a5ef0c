// The reverb: PLATE or HALL in the start of the shared delay memory pool.
#include "reverb.h"

#include "fixed.h"
#include "fx_pool.h"
#include "synth/patch_read.h"

void reverb_setup(ReverbState& r, const uint8_t* image, bool fresh) {
    // Any other value, REVERB_OFF included, is taken as HALL.
    const uint8_t mode = patch_u8(image, REVERB_MODE) == REVERB_PLATE ? REVERB_PLATE : REVERB_HALL;
    const bool new_mode = fresh || mode != r.mode;
    // Both modes lay their lines over the same pool, so the newcomer would otherwise read the
    // other's samples as sound. Layout must precede plate_setup, because it zeroes the whole plate
    // state.
    if (new_mode) {
        r.mode = mode;
        if (mode == REVERB_PLATE) plate_layout(r.plate, fx_pool);
        else hall_layout(r.hall, fx_pool);
    }
    if (mode == REVERB_PLATE) plate_setup(r.plate, image);
    else hall_setup(r.hall, image, new_mode);
    fx_stereo_mix_gains(r.mix, patch_u16(image, REVERB_MIX), 32768, ONE_Q30, fresh);
}

void reverb_process(ReverbState& r, int32_t* left, int32_t* right, int32_t frames) {
    if (r.mode == REVERB_PLATE) plate_process(r.plate, r.mix, left, right, frames);
    else hall_process(r.hall, r.mix, left, right, frames);
}

// For PLATE this follows the pre-delay, so ask again after each reverb_setup.
int32_t reverb_pool_samples(const ReverbState& r) {
    return r.mode == REVERB_PLATE ? plate_pool_samples(r.plate) : HALL_POOL_SAMPLES;
}
