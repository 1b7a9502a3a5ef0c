// Factory tables: the generated data and its decoder, which rebuilds the lower levels from level 0.
#include "factory_tables.h"

#include "level_builder.h"
#include "table_catalog.h"
#include "table_slot.h"

#include "factory_tables.inc"

namespace {

// Finds a table's frames, edges and scale in shared arrays, and expands its frames into six
// levels. Each lookup passes through this check, so a number without stored frames yields null, 0
// or unity scale. Decoding works through static scratch buffers, so calls must not overlap.
const FactoryTable* stored(int32_t t) {
    if (!is_factory_table(t) || kFactoryTables[t].frames == 0) return nullptr;
    return &kFactoryTables[t];
}

// Needs at least one frame, which stored() ensures; with 64 frames, f = 70 gives 63.
int32_t clamp_frame(const FactoryTable& ft, int32_t f) { return f < 0 ? 0 : f >= ft.frames ? ft.frames - 1 : f; }

}  // namespace

int32_t factory_stored_frames(int32_t t) {
    const FactoryTable* ft = stored(t);
    return ft ? ft->frames : 0;
}

int32_t factory_scale_q12(int32_t t) {
    const FactoryTable* ft = stored(t);
    return ft ? ft->scale_q12 : SCALE_UNITY_Q12;
}

const int8_t* factory_stored_frame(int32_t t, int32_t f) {
    const FactoryTable* ft = stored(t);
    if (!ft) return nullptr;
    return kFactoryFrames + (ft->first_frame + uint32_t(clamp_frame(*ft, f))) * STORED_FRAME_BYTES;
}

const uint32_t* factory_edges(int32_t t) {
    const FactoryTable* ft = stored(t);
    return ft ? kFactoryEdges + ft->first_edge : nullptr;
}

const uint8_t* factory_edge_counts(int32_t t) {
    const FactoryTable* ft = stored(t);
    return ft ? kFactoryEdgeCounts + ft->first_frame : nullptr;
}

int32_t factory_frame_edges(int32_t t, int32_t f, const uint32_t** first) {
    const FactoryTable* ft = stored(t);
    *first = nullptr;
    if (!ft) return 0;
    const uint8_t* counts = kFactoryEdgeCounts + ft->first_frame;
    const int32_t frame = clamp_frame(*ft, f);
    uint32_t at = ft->first_edge;
    // Edge words are packed without a per-frame index: counts 2, 0, 3 put frame 2's edges at
    // first_edge + 2.
    for (int32_t i = 0; i < frame; ++i) at += counts[i];
    *first = kFactoryEdges + at;
    return counts[frame];
}

int32_t factory_decode(int32_t t, int8_t* block) {
    const FactoryTable* ft = stored(t);
    // Refused before anything is written to block.
    if (!ft || ft->frames > TABLE_MAX_FRAMES) return 0;
    const int32_t frames = ft->frames;
    static Spectrum spectrum;
    static FrameLevels levels;
    for (int32_t f = 0; f < frames; ++f) {
        const int8_t* from = kFactoryFrames + (ft->first_frame + uint32_t(f)) * STORED_FRAME_BYTES;
        int8_t* to = block + f * kLevelLength[0];
        for (int32_t i = 0; i < STORED_FRAME_BYTES; ++i) to[i] = from[i];
        // Analysis takes the stored pre-emphasis out because render_levels applies each level's
        // own; otherwise it would be applied twice.
        analyse_level0(from, &spectrum);
        render_levels(spectrum, &levels, 1);
        // Starting at level 1 keeps the copied level 0 exact. The gain undoes the 1/1024 unit: a
        // sample of 100 arrives as 409600 in Q2 and is stored as 100.
        store_levels(levels, ANALYSIS_GAIN_Q22, block, frames, f, 1);
    }
    return frames;
}
