// The descriptor table expanded from params.def and the flags derived from it.
#include "param_table.h"

namespace {

// Expands params.def into a constant row per parameter, indexed by parameter number, and builds
// the default sound's image from the same rows at compile time. Callers get a row copied into a
// ParamDesc, or ask a predicate that tests its kind, format or number. param_table_desc and
// param_offset index the rows without a check, while the predicates taking a parameter number
// refuse an invalid one first.
struct Row {
    const char* ident;
    const char* label;
    uint16_t offset;
    uint16_t sync_offset;
    uint8_t kind;
    uint8_t format;
    int8_t min;
    int8_t max;
    uint8_t dest;
    uint8_t names;
    int32_t default_value;
};

constexpr Row kRows[PARAM_COUNT] = {
#define P(id, ident, label, kind, offset, sync, mn, mx, format, dflt, dest, names) \
    {#ident, label, offset, sync, K_##kind, F_##format, mn, mx, dest, NL_##names, dflt},
#include "params.def"
#undef P
};

// Holds only if row n carries id n and the count is right; kRows is indexed by id, so a swapped
// row would give one parameter another's offset and limits.
constexpr bool rows_in_number_order() {
    int32_t n = 0;
#define P(id, ...) if (id != n++) return false;
#include "params.def"
#undef P
    return n == PARAM_COUNT;
}
static_assert(rows_in_number_order(), "params.def rows must stand in number order 0..424");

// Bytes a kind takes in the patch image. The default of 0 covers the three global kinds, whose
// values live outside the image.
constexpr uint8_t kind_field_size(uint8_t kind, uint8_t names) {
    switch (kind) {
        case K_KNOB: case K_BIPOLAR: case K_TABLE: case K_LFO_RATE: case K_DELAY_TIME:
        case K_MOD_RATE: case K_CHAOS_RATE: return 2;
        case K_LIST: return names == NL_FXF_TYPES ? 2 : 1;
        case K_INTEGER: return 1;
        case K_CUTOFF: return 4;
        case K_HARMONICS: return 48;
        case K_TABLE_NAME: return 6;
        case K_DRAWN: return 86;
        default: return 0;
    }
}

// Low byte first; going through uint32_t keeps the two's complement of negatives, so -2 in two
// bytes becomes FE FF.
constexpr void put_le(uint8_t* b, int32_t size, int32_t v) {
    for (int32_t i = 0; i < size; ++i) b[i] = uint8_t(uint32_t(v) >> (8 * i));
}

struct Image {
    uint8_t bytes[PATCH_BYTES];
};

constexpr Image build_default_image() {
    Image img{};
    for (const Row& r : kRows) {
        uint8_t size = kind_field_size(r.kind, r.names);
        // A setting's offset is an index into the settings array, so writing a global here would
        // overwrite unrelated patch bytes.
        if (size == 0) continue;
        // Harmonics keep only harmonic 1's level; names and drawn shapes default to zeros.
        int32_t scalar_size = size <= 4 ? size : 1;
        put_le(img.bytes + r.offset, scalar_size, r.default_value);
    }
    return img;
}

constexpr Image kDefaultImage = build_default_image();

}  // namespace

ParamDesc param_table_desc(int32_t p) {
    const Row& r = kRows[p];
    return {r.label, r.offset, r.sync_offset, r.kind, r.format, r.min, r.max, r.dest, r.names,
            kind_field_size(r.kind, r.names), r.default_value};
}

uint16_t param_offset(int32_t p) { return kRows[p].offset; }

const char* param_ident(int32_t p) { return param_valid(p) ? kRows[p].ident : ""; }

bool kind_is_global(uint8_t kind) { return kind == K_TEMPO || kind == K_CLICK || kind == K_SETTING; }

bool kind_is_rate(uint8_t kind) {
    return kind == K_LFO_RATE || kind == K_DELAY_TIME || kind == K_MOD_RATE || kind == K_CHAOS_RATE;
}

int32_t rate_divisions(uint8_t kind) {
    switch (kind) {
        case K_LFO_RATE: case K_CHAOS_RATE: return 43;
        case K_DELAY_TIME: return 18;
        case K_MOD_RATE: return 31;
        default: return 0;
    }
}

// The format is tested before the kind, because a plain knob can also read around a centre, as
// F_PAN does at 32768.
bool param_bipolar(int32_t p) {
    if (!param_valid(p)) return false;
    const Row& r = kRows[p];
    switch (r.format) {
        case F_WIDTH: case F_SIGNED_INTEGER: case F_CENTS: case F_VOICE_TUNE: case F_VOICE_PAN:
        case F_PAN: case F_STEREO_PERCENT: return true;
        default: return r.kind == K_BIPOLAR;
    }
}

bool param_automatable(int32_t p) {
    if (!param_valid(p) || p >= 422) return false;
    if (p == TEMPO || (p >= CLICK && p <= V8_PAN) || (p >= FX_SLOT1 && p <= FX_SLOT5)) return false;
    if (p == A_TABLE_NAME || p == B_TABLE_NAME || (p >= L1_DRAWN && p <= L4_DRAWN)) return false;
    if (p == MIDI_CH || p == USB_LEVEL || (p >= FX_SLOT6 && p <= BEND_RANGE)) return false;
    return true;
}

bool param_laneable(int32_t p) {
    if (!param_automatable(p)) return false;
    if (p == MONO || p == LEGATO || p == GLIDE_ALWAYS || p == GLIDE_SCALED) return false;
    if (p >= RAND_CUT && p <= RAND_VOL) return false;
    return p != A_TABLE && p != B_TABLE;
}

bool is_matrix_source_list(int32_t p) { return param_valid(p) && kRows[p].names == NL_MATRIX_SOURCES; }

// True where the step count can change at run time: tables with the loaded user tables, rates with
// their BPM switch, source lists with MPE.
bool param_steps_vary(int32_t p) {
    if (!param_valid(p)) return false;
    return kRows[p].kind == K_TABLE || kind_is_rate(kRows[p].kind) || is_matrix_source_list(p);
}

const uint8_t* default_image() { return kDefaultImage.bytes; }
