// The rack's one instance of each effect, and the calls that set up, run and hand over a type.
#include "fx_effects.h"

#include "synth/fx_switch.h"

// Routes a set-up, a block or a mono-to-stereo hand-over to the one effect that the type names.
// Each effect keeps its own state in FxEffects, so calls for one type leave the others untouched.
// An effect is set up fresh before its first block, then again whenever its parameters change;
// blocks in between carry on from the stored state.
void fx_setup(FxEffects& fx, int32_t type, const uint8_t* image, uint64_t tempo_rate_q33, bool fresh) {
    switch (type) {
        case FX_HYPER: hyper_setup(fx.hyper, image, fresh); break;
        case FX_FLANGER: flanger_setup(fx.flanger, image, tempo_rate_q33, fresh); break;
        case FX_PHASER: phaser_setup(fx.phaser, image, tempo_rate_q33, fresh); break;
        case FX_CHORUS: chorus_setup(fx.chorus, image, fresh); break;
        case FX_DISTORTION: dist_setup(fx.distortion, image, tempo_rate_q33, fresh); break;
        case FX_DELAY: delay_setup(fx.delay, image, tempo_rate_q33, fresh); break;
        case FX_COMPRESSOR: compressor_setup(fx.compressor, image, tempo_rate_q33, fresh); break;
        case FX_REVERB: reverb_setup(fx.reverb, image, fresh); break;
        case FX_EQ: eq_setup(fx.eq, image, tempo_rate_q33, fresh); break;
        case FX_FILTER: fx_filter_setup(fx.filter, image, fresh); break;
        default: break;
    }
}

void fx_run(FxEffects& fx, int32_t type, int32_t* left, int32_t* right, int32_t frames) {
    switch (type) {
        case FX_HYPER: hyper_process(fx.hyper, left, right, frames); break;
        // The flanger writes to both channels without a null check, so this type needs a right
        // buffer even when others run in mono.
        case FX_FLANGER: flanger_process(fx.flanger, left, right, frames); break;
        case FX_PHASER: phaser_process(fx.phaser, left, right, frames); break;
        case FX_CHORUS: chorus_process(fx.chorus, left, right, frames); break;
        case FX_DISTORTION: dist_process(fx.distortion, left, right, frames); break;
        case FX_DELAY: delay_process(fx.delay, left, right, frames); break;
        case FX_COMPRESSOR: compressor_process(fx.compressor, left, right, frames); break;
        case FX_REVERB: reverb_process(fx.reverb, left, right, frames); break;
        case FX_EQ: eq_process(fx.eq, left, right, frames); break;
        case FX_FILTER: fx_filter_process(fx.filter, left, right, frames); break;
        // An unlisted type leaves the buffers as they are, which passes the signal through.
        default: break;
    }
}

// The effects that keep a state per channel (distortion, compressor, EQ, filter) copy it here.
void fx_copy_left_to_right(FxEffects& fx, int32_t type) {
    // Call it before the first stereo block: an effect that ran in mono has not advanced its right
    // state, and starting from old memories would make the two sides differ.
    switch (type) {
        case FX_DISTORTION: dist_copy_left_to_right(fx.distortion); break;
        case FX_COMPRESSOR: compressor_copy_left_to_right(fx.compressor); break;
        case FX_EQ: eq_copy_left_to_right(fx.eq); break;
        case FX_FILTER: fx_filter_copy_left_to_right(fx.filter); break;
        // The flanger needs no copy, since it runs both channels in every block.
        default: break;
    }
}
