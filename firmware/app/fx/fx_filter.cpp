// The effects filter: the voice filter's types driven by the rack. Set-ups come from the rack
// (a patch change, or once per block while a parameter is modulated); the state-variable family
// takes them at once, the modelled family glides to them in steps of 16 frames.
#include "fx_filter.h"

#include "fixed.h"
#include "fx_pool.h"
#include "synth/patch_read.h"

namespace {

constexpr int32_t kGlideStep = 16;         // frames between the modelled family's set-ups
constexpr int32_t kCutoffScale = 0xef8836;  // 0.935672: the knob spans notes 0..128 after the stretch

// FXF_MODE 1..76 names the types 0..75; anything else plays LP 12.
uint8_t type_of(const uint8_t* image) {
    const int32_t t = int32_t(patch_u16(image, FXF_MODE)) - 1;
    return t >= 0 && t < FILTER_TYPES ? uint8_t(t) : uint8_t(FT_LP12);
}

// The comb and flange types jump to every set-up: a glide would sweep their delays.
bool jumps(uint8_t type) { return type >= FT_COMB_FIRST && type <= FT_FLANGE_LAST; }

bool needs_memory(uint8_t type) { return filter_uses_memory(type) || type == FT_FRENCH_LP; }

void start_fresh(FxFilterState& f) {
    for (int32_t ch = 0; ch < 2; ++ch) {
        svf_reset(f.svf[ch]);
        model_init(f.model[ch], MODEL_OTHER);
    }
    f.model_ready = false;
}

bool params_differ(const FilterParams& a, const FilterParams& b) {
    return a.cutoff != b.cutoff || a.resonance != b.resonance || a.drive != b.drive || a.fat != b.fat || a.mix != b.mix;
}

uint16_t step_toward(uint16_t now, uint16_t target, int32_t steps) {
    return uint16_t(int32_t(now) + (int32_t(target) - int32_t(now)) / steps);
}

// One glide step of both sides: a steps-th of the way left to the targets.
void glide(FxFilterState& f, int32_t steps) {
    for (int32_t ch = 0; ch < 2; ++ch) {
        FilterParams& p = f.now[ch];
        const FilterParams& t = f.target[ch];
        p.cutoff += (t.cutoff - p.cutoff) / steps;
        p.resonance = step_toward(p.resonance, t.resonance, steps);
        p.drive = step_toward(p.drive, t.drive, steps);
        p.fat = step_toward(p.fat, t.fat, steps);
        p.mix = step_toward(p.mix, t.mix, steps);
    }
}

void setup_model_pair(FxFilterState& f) {
    model_setup(f.model[0], f.now[0]);
    if (f.stereo) model_setup(f.model[1], f.now[1]);
    else model_copy(f.model[1], f.model[0]);
}

void run_model(FxFilterState& f, int32_t* left, int32_t* right, int32_t frames) {
    model_process(f.model[0], left, frames);
    if (right) model_process(f.model[1], right, frames);
}

// The effects pool's part for this filter, split into equal halves for left and right.
void lend_memory(FxFilterState& f) {
    PoolPart part = fx_pool_lent_part(POOL_RACK_FILTER);
    if (!needs_memory(f.type)) part = PoolPart{nullptr, 0};
    const int32_t half = part.length / 2;
    model_assign_memory(f.model[0], part.start, half);
    model_assign_memory(f.model[1], half ? part.start + half : nullptr, half);
}

}  // namespace

void fx_filter_setup(FxFilterState& f, const uint8_t* image, bool fresh) {
    if (fresh) start_fresh(f);
    const uint8_t type = type_of(image);
    const int32_t cutoff = int32_t((int64_t(expand_24(patch_u16(image, FXF_CUTOFF))) * kCutoffScale) >> 24);
    const int32_t offset = filter_stereo_offset(int32_t(patch_u16(image, FXF_STEREO)));
    FilterParams left{type, cutoff - offset, uint16_t(patch_u16(image, FXF_RES)), uint16_t(patch_u16(image, FXF_DRIVE)),
                      uint16_t(patch_u16(image, FXF_FAT)), uint16_t(patch_u16(image, FXF_MIX))};
    FilterParams right = left;
    right.cutoff = cutoff + offset;
    f.stereo = offset != 0;
    const bool same_type = type == f.type;
    f.type = type;
    if (filter_is_svf(type)) {
        svf_setup(f.svf[0], left);
        if (f.stereo) svf_setup(f.svf[1], right);
        else svf_copy(f.svf[1], f.svf[0]);
        f.model_ready = false;
        return;
    }
    f.target[0] = left;
    f.target[1] = right;
    if (f.model_ready && same_type && !jumps(type)) return;
    f.now[0] = left;
    f.now[1] = right;
    setup_model_pair(f);
    f.model_ready = true;
}

bool fx_filter_uses_pool(const FxFilterState& f) { return needs_memory(f.type); }

void fx_filter_process(FxFilterState& f, int32_t* left, int32_t* right, int32_t frames) {
    lend_memory(f);
    if (filter_is_svf(f.type)) {
        if (right) svf_process_pair(f.svf[0], left, f.svf[1], right, frames);
        else svf_process(f.svf[0], left, frames);
        return;
    }
    if (!params_differ(f.now[0], f.target[0]) && !params_differ(f.now[1], f.target[1])) {
        run_model(f, left, right, frames);
        return;
    }
    for (int32_t start = 0; start < frames; start += kGlideStep) {
        glide(f, (frames - start + kGlideStep - 1) / kGlideStep);
        setup_model_pair(f);
        const int32_t n = frames - start < kGlideStep ? frames - start : kGlideStep;
        run_model(f, left + start, right ? right + start : nullptr, n);
    }
}

void fx_filter_copy_left_to_right(FxFilterState& f) {
    f.svf[1] = f.svf[0];
    model_copy_all(f.model[1], f.model[0]);
}
