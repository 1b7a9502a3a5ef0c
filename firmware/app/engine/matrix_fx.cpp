// The effects parameters as the rack plays them: the patch's effects block with the matrix sums
// of the effect destinations added, and which effect types have modulated parameters.
#include "matrix_fx.h"

#include "bytes.h"
#include "matrix_outputs.h"

namespace {

// Rebuilds the rack's effects block on each update: the patch's knobs are copied in, then the
// matrix sums are added to the copy in place. Because the copy restores the plain knobs first,
// sums do not pile up from one update to the next. The map from destination to parameter is built
// on first use and kept.
constexpr uint8_t kPlate = 1;

struct DestParams {
    int16_t param[DEST_COUNT];
    bool built;
};

DestParams g_dest_params;

void build_dest_params() {
    for (int32_t d = 0; d < DEST_COUNT; ++d) g_dest_params.param[d] = -1;
    for (int32_t p = 0; p < PARAM_COUNT; ++p) {
        const int32_t d = param_table_desc(p).dest;
        // The first parameter in table order claims a destination; later ones naming the same
        // destination are passed over.
        if (d > 0 && d < DEST_COUNT && g_dest_params.param[d] < 0) g_dest_params.param[d] = int16_t(p);
    }
    g_dest_params.built = true;
}

void add_to(uint8_t* image, int32_t p, int32_t sum) {
    uint8_t* field = image + param_offset(p);
    put_u16(field, uint32_t(modulated_knob(int32_t(get_u16(field)), sum)));
}

}  // namespace

int32_t dest_param(int32_t d) {
    if (!g_dest_params.built) build_dest_params();
    return d > 0 && d < DEST_COUNT ? g_dest_params.param[d] : -1;
}

void fx_params_update(const uint8_t* patch, const MatrixSetup& m, const int32_t sums[DEST_COUNT], FxParams& out) {
    copy_bytes(out.image + FX_BLOCK_FIRST, patch + FX_BLOCK_FIRST, FX_BLOCK_END - FX_BLOCK_FIRST);
    out.modulated_types = m.fx_types;
    if (m.fx_dest_count == 0) return;
    const bool plate = patch[param_offset(REVERB_MODE)] == kPlate;
    for (int32_t i = 0; i < m.fx_dest_count; ++i) {
        const int32_t d = m.fx_dests[i];
        if (d == DEST_REV_DECAY) {
            add_to(out.image, REVERB_DAMP, sums[d]);
            if (plate) continue;
        }
        // fx_dests may list only destinations that have a parameter, since a -1 would go straight
        // into param_offset.
        add_to(out.image, dest_param(d), sums[d]);
    }
}
