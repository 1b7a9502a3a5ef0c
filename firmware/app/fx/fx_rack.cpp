// The effects rack: the slots' order of effect types, which of them run, their set-up, and one
// block through them with the hand-over from a mono to a stereo signal.
#include "fx_rack.h"

#include "bytes.h"
#include "fx_pool.h"
#include "synth/matrix_slots.h"
#include "synth/patch_read.h"

namespace {

constexpr uint32_t bit(int32_t type) { return 1u << type; }

// The types that always turn a mono signal stereo; the effects filter does while it has a
// stereo offset.
constexpr uint32_t kStereoMakers =
    bit(FX_HYPER) | bit(FX_FLANGER) | bit(FX_PHASER) | bit(FX_CHORUS) | bit(FX_DELAY) | bit(FX_REVERB);
// The types that keep a state per channel and may run on a mono signal.
constexpr uint32_t kChannelStates = bit(FX_DISTORTION) | bit(FX_COMPRESSOR) | bit(FX_EQ) | bit(FX_FILTER);

// The first slot naming a type keeps it, and a later repeat becomes empty: slots 3, 3, 200 end as
// 3, empty, empty. Empty slots are not entered in taken, so they may repeat. The range test must
// come before bit(), because a patch byte can reach 255 and a shift that wide is undefined.
void clean_slots(FxRack& rack, const uint8_t* image) {
    uint32_t taken = 0;
    for (int32_t s = 0; s < FX_SLOTS; ++s) {
        const uint32_t t = patch_u8(image, fx_slot_param(s));
        const bool usable = t < uint32_t(FX_TYPE_COUNT) && (taken & bit(int32_t(t))) == 0;
        rack.slots[s] = usable ? uint8_t(t) : uint8_t(FX_EMPTY);
        if (usable && t != FX_EMPTY) taken |= bit(int32_t(t));
    }
}

int32_t peak_of(const int32_t* x, int32_t frames, int32_t peak) {
    for (int32_t i = 0; i < frames; ++i) {
        // Negating INT32_MIN would overflow, so it counts as INT32_MAX.
        const int32_t a = x[i] < 0 ? (x[i] == INT32_MIN ? INT32_MAX : -x[i]) : x[i];
        if (a > peak) peak = a;
    }
    return peak;
}

int32_t block_peak(const int32_t* left, const int32_t* right, int32_t frames) {
    const int32_t p = peak_of(left, frames, 0);
    return right ? peak_of(right, frames, p) : p;
}

uint32_t stereo_makers(const FxRack& rack) {
    // The filter counts as a stereo maker if its own state says so or if a matrix slot targets its
    // offset, even while that modulation sits at zero.
    return kStereoMakers | (rack.fx.filter.stereo || rack.filter_stereo ? bit(FX_FILTER) : 0);
}

// The reverb owns the start of the pool while it runs; the filters borrow the rest.
void claim_pool(const FxRack& rack) {
    // Both calls read rack.active and the effects' settings, so they must follow the set-up that
    // writes these.
    fx_pool_reserve((rack.active & bit(FX_REVERB)) ? reverb_pool_samples(rack.fx.reverb) : 0);
    fx_pool_borrow(POOL_RACK_FILTER, (rack.active & bit(FX_FILTER)) && fx_filter_uses_pool(rack.fx.filter));
}

void copy_samples(int32_t* to, const int32_t* from, int32_t frames) {
    copy_bytes(reinterpret_cast<uint8_t*>(to), reinterpret_cast<const uint8_t*>(from), frames * 4);
}

}  // namespace

void fx_rack_setup(FxRack& rack, const uint8_t* image, uint64_t tempo_rate_q33) {
    clean_slots(rack, image);
    rack.filter_stereo = matrix_slot_targets(image, param_table_desc(FXF_STEREO).dest);
    uint32_t active = 0;
    for (int32_t s = 0; s < FX_SLOTS; ++s)
        if (rack.slots[s] != FX_EMPTY && fx_is_on(image, rack.slots[s])) active |= bit(rack.slots[s]);
    // rack.active still holds the previous set here, which is how a type that was off is
    // recognised and set up fresh. Storing the new set before this loop would leave every type
    // looking as if it had been running.
    for (int32_t t = 1; t < FX_TYPE_COUNT; ++t)
        if (active & bit(t)) fx_setup(rack.fx, t, image, tempo_rate_q33, (rack.active & bit(t)) == 0);
    rack.active = active;
    claim_pool(rack);
}

void fx_rack_refresh(FxRack& rack, const uint8_t* image, uint64_t tempo_rate_q33, uint32_t modulated) {
    // Only types already active are touched, and none is set up fresh, so modulation never clears
    // a running effect's state.
    for (int32_t t = 1; t < FX_TYPE_COUNT; ++t)
        if (rack.active & modulated & bit(t)) fx_setup(rack.fx, t, image, tempo_rate_q33, false);
    claim_pool(rack);
}

bool fx_rack_process(FxRack& rack, int32_t* left, int32_t* right, int32_t frames, bool stereo_in) {
    if (rack.active == 0) {
        rack.output_peak = block_peak(left, stereo_in ? right : nullptr, frames);
        return stereo_in;
    }
    // Decided once for the block, before any effect runs, so that the return value and the output
    // peak agree.
    const bool stereo_out = stereo_in || (rack.active & stereo_makers(rack)) != 0;
    bool mono = !stereo_in;
    uint32_t ran_mono = 0;
    for (int32_t s = 0; s < FX_SLOTS; ++s) {
        const int32_t t = rack.slots[s];
        if ((rack.active & bit(t)) == 0) continue;
        // The signal stays mono up to the first stereo maker. With mono input and the order
        // distortion, chorus, EQ, the distortion runs on left alone, left is then copied to right,
        // and chorus and EQ run on both.
        if (mono && (stereo_makers(rack) & bit(t))) {
            copy_samples(right, left, frames);
            mono = false;
        } else if (mono) {
            ran_mono |= bit(t);
        }
        // rack.ran_mono is still the last block's set. A type that ran mono then advanced only its
        // left state, so right takes a copy before its first stereo run and both channels continue
        // alike.
        if (!mono && (rack.ran_mono & kChannelStates & bit(t))) fx_copy_left_to_right(rack.fx, t);
        // Measured before fx_run, which overwrites the samples in place.
        if (t == FX_DISTORTION) rack.dist_input_peak = block_peak(left, mono ? nullptr : right, frames);
        fx_run(rack.fx, t, left, mono ? nullptr : right, frames);
    }
    // The loop asks for the stereo makers again at each slot, so it can end still mono although
    // stereo was promised; right then gets its copy here.
    if (mono && stereo_out) copy_samples(right, left, frames);
    rack.ran_mono = ran_mono;
    rack.output_peak = block_peak(left, stereo_out ? right : nullptr, frames);
    return stereo_out;
}

void fx_live(const FxRack& rack, int32_t out[FX_LIVE_VALUES]) {
    fill_bytes(reinterpret_cast<uint8_t*>(out), 0, FX_LIVE_VALUES * 4);
    const CompressorLive comp = compressor_live(rack.fx.compressor, (rack.active & bit(FX_COMPRESSOR)) != 0);
    // The four groups lie three apart, so band 1 fills entries 1, 4, 7 and 10.
    for (int32_t b = 0; b < OTT_BANDS; ++b) {
        out[b] = comp.band_level[b];
        out[3 + b] = comp.band_gain[b];
        out[6 + b] = comp.band_down[b];
        out[9 + b] = comp.band_up[b];
    }
    // The stored peak is not renewed while the distortion is off, so zero replaces the old
    // reading.
    out[12] = (rack.active & bit(FX_DISTORTION)) ? rack.dist_input_peak : 0;
    out[13] = rack.output_peak;
    out[14] = comp.level;
    out[15] = comp.gain;
    out[16] = int32_t(rack.fx.flanger.phase);
    out[17] = int32_t(rack.fx.phaser.phase);
}
