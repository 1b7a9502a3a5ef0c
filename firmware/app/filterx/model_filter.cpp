// The modelled family's set-up, processing, copy, reset and memory lending: the common dry, wet
// and drive, then a switch to the type's own routines.
#include "model_filter.h"

#include "fixed.h"
#include "model_types.h"

namespace {

// Turns a state's type into a kind, which picks the routines to run and the coefficient member
// they use. model_setup fixes type, dry, wet and drive before the type's own set-up, which may
// rescale them; model_process then filters in place and drops the fresh flag. A changed type or
// memory goes through model_reset, and copied coefficients or a new layout are refitted so delay
// reads stay inside the lines. The delay memory is borrowed: it is cleared and copied here, not
// allocated or freed.
enum ModelKind : uint8_t {
    KIND_NONE, KIND_ONE_POLE, KIND_LOW_LADDER, KIND_TABLE_LADDER, KIND_DIRTY, KIND_FRENCH,
    KIND_BAND_REJECT, KIND_NETWORK, KIND_COMB, KIND_PHASER,
};

// An unlisted type gives KIND_NONE, for which processing leaves the samples as they are, without
// applying dry, wet or drive.
ModelKind kind_of(int32_t type) {
    if (type == FT_LP6 || type == FT_HP6) return KIND_ONE_POLE;
    if (type >= FT_MG_LOW6 && type <= FT_MG_LOW24) return KIND_LOW_LADDER;
    if (type == FT_MG_LADDER || type == FT_ACID_LADDER) return KIND_TABLE_LADDER;
    if (type == FT_MG_DIRTY) return KIND_DIRTY;
    if (type == FT_FRENCH_LP) return KIND_FRENCH;
    if (type == FT_BANDREJECT) return KIND_BAND_REJECT;
    if (type == FT_ALLPASSES || type == FT_REVERB) return KIND_NETWORK;
    if ((type >= FT_COMB_FIRST && type <= FT_FLANGE_LAST) || type == FT_FLG_PHS_PLUS || type == FT_FLG_PHS_MINUS)
        return KIND_COMB;
    if (type >= FT_PHASE_FIRST && type <= FT_PHASE_LAST) return KIND_PHASER;
    return KIND_NONE;
}

// Read lengths and delay targets never reach past the state's own lines.
void fit_to_layout(ModelFilterState& s) {
    // The coefficients are a union, so only the member of the state's own kind may be adjusted.
    const ModelKind kind = kind_of(s.type);
    if (kind == KIND_NETWORK) network_fit_reads(s.coef.network, s.layout);
    if (kind == KIND_COMB) comb_fit_delay(s.coef.comb, s.layout);
}

void clear_samples(int16_t* samples, int32_t count) {
    if (!samples) return;
    for (int32_t i = 0; i < count; ++i) samples[i] = 0;
}

}  // namespace

// Overwrites the whole record, so memory lent earlier is forgotten and has to be assigned again.
void model_init(ModelFilterState& s, uint8_t channel) {
    s = ModelFilterState{};
    s.type = FT_ACID_LADDER;
    s.channel = channel;
    s.dry = ONE_Q30;
    s.drive = ONE_Q24;
    s.fresh = true;
}

void model_setup(ModelFilterState& s, const FilterParams& p) {
    if (p.type != s.type) {
        s.type = p.type;
        // The new type must already be stored: model_reset reads it to decide whether to clear the
        // FRENCH buffer.
        model_reset(s);
    }
    const int32_t m = int32_t(expand_q30(p.mix));
    // Rewritten from the mix on every call because some set-ups scale wet in place; FRENCH
    // quarters it, and without a new start it would shrink at each set-up.
    s.wet = m;
    s.dry = ONE_Q30 - m;
    s.drive = filter_drive_q24(p.drive);
    switch (kind_of(s.type)) {
    case KIND_ONE_POLE: one_pole_setup(s, p); break;
    case KIND_LOW_LADDER: low_ladder_setup(s, p); break;
    case KIND_TABLE_LADDER: table_ladder_setup(s, p); break;
    case KIND_DIRTY: dirty_setup(s, p); break;
    case KIND_FRENCH: french_setup(s, p); break;
    case KIND_BAND_REJECT: band_reject_setup(s, p); break;
    case KIND_NETWORK: network_setup(s, p); break;
    case KIND_COMB: comb_setup(s, p); break;
    case KIND_PHASER: phaser_setup(s, p); break;
    case KIND_NONE: break;
    }
}

void model_process(ModelFilterState& s, int32_t* samples, int32_t count) {
    // An empty block leaves fresh set, so the first real block still sees it.
    if (count <= 0) return;
    switch (kind_of(s.type)) {
    case KIND_ONE_POLE: one_pole_process(s, samples, count); break;
    case KIND_LOW_LADDER: low_ladder_process(s, samples, count); break;
    case KIND_TABLE_LADDER: table_ladder_process(s, samples, count); break;
    case KIND_DIRTY: dirty_process(s, samples, count); break;
    case KIND_FRENCH: french_process(s, samples, count); break;
    case KIND_BAND_REJECT: band_reject_process(s, samples, count); break;
    case KIND_NETWORK: network_process(s, samples, count); break;
    case KIND_COMB: comb_process(s, samples, count); break;
    case KIND_PHASER: phaser_process(s, samples, count); break;
    case KIND_NONE: break;
    }
    s.fresh = false;
}

void model_process_pair(ModelFilterState& left, int32_t* left_samples, ModelFilterState& right, int32_t* right_samples,
                        int32_t count) {
    if (count > 0 && kind_of(left.type) == KIND_DIRTY && kind_of(right.type) == KIND_DIRTY) {
        dirty_process_pair(left, left_samples, right, right_samples, count);
        left.fresh = right.fresh = false;
        return;
    }
    model_process(left, left_samples, count);
    model_process(right, right_samples, count);
}

void model_copy(ModelFilterState& to, const ModelFilterState& from) {
    if (to.type != from.type) {
        to.type = from.type;
        model_reset(to);
    }
    to.dry = from.dry;
    to.wet = from.wet;
    to.drive = from.drive;
    to.coef = from.coef;
    // The source may have longer lines than the target, so its read lengths are cut to the
    // target's layout.
    fit_to_layout(to);
}

void model_copy_all(ModelFilterState& to, const ModelFilterState& from) {
    // The assignment of the whole record would replace these with the source's, leaving both
    // states writing into one buffer.
    int16_t* const memory = to.memory;
    const int32_t length = to.memory_length;
    const DelayLayout layout = to.layout;
    const uint8_t channel = to.channel;
    to = from;
    to.channel = channel;
    to.memory = memory;
    to.memory_length = length;
    // With unequal lengths the source's line positions and history do not suit this buffer, so the
    // target keeps its own layout and starts cleared.
    if (length != from.memory_length) {
        to.layout = layout;
        model_reset(to);
        fit_to_layout(to);
        return;
    }
    for (int32_t i = 0; memory && i < length; ++i) memory[i] = from.memory[i];
}

void model_reset(ModelFilterState& s) {
    s.run = ModelRun{};
    for (DelayLine& line : s.layout.line) line.write = 0;
    clear_samples(s.memory, s.memory_length);
    // The voice channels' FRENCH lines lie outside the lent memory and need their own clearing.
    // For other channels this is the lent memory again, or null, which clear_samples ignores.
    if (kind_of(s.type) == KIND_FRENCH) clear_samples(french_buffer(s), FRENCH_BUFFER);
    s.fresh = true;
}

void model_assign_memory(ModelFilterState& s, int16_t* memory, int32_t length) {
    if (!memory || length < 0) length = 0;
    if (length == 0) memory = nullptr;
    // Lending the same buffer again changes nothing, so the running sound and the delay contents
    // survive.
    if (memory == s.memory && length == s.memory_length) return;
    s.memory = memory;
    s.memory_length = length;
    delay_layout(s.layout, length);
    model_reset(s);
    // Needs the new layout. Network reads are only shortened to fit, so longer lines come into use
    // at the next set-up.
    fit_to_layout(s);
}
