// The matrix set-up: what a patch's sixteen slots ask of the per-sub-block reckoning, built when
// the patch is applied.
#include "matrix_setup.h"

#include "bytes.h"
#include "synth/fx_switch.h"

namespace {

constexpr int32_t kLastDest = DEST_COUNT - 1;
constexpr int8_t kExtremeCurve = 127;

const uint8_t kLfoSources[4] = {SRC_LFO1, SRC_LFO2, SRC_LFO3, SRC_LFO4};
const uint8_t kRateDests[4] = {DEST_LFO1_RATE, DEST_LFO2_RATE, DEST_LFO3_RATE, DEST_LFO4_RATE};
const uint8_t kSkewDests[4] = {DEST_LFO1_SKEW, DEST_LFO2_SKEW, DEST_LFO3_SKEW, DEST_LFO4_SKEW};

// The slot as the patch holds it.
struct RawSlot {
    uint8_t source, dest, aux, aux_mode;
    bool bipolar;
    int8_t curve, aux_curve;
    int32_t amount;
};

RawSlot read_slot(const uint8_t* patch, int32_t s) {
    const uint8_t* b = patch + matrix_slot_offset(s);
    return RawSlot{b[SLOT_SOURCE], b[SLOT_DEST], b[SLOT_AUX], b[SLOT_AUX_MODE], b[SLOT_BIPOLAR] != 0,
                   int8_t(b[SLOT_CURVE]), int8_t(b[SLOT_AUX_CURVE]), int16_t(get_u16(b + SLOT_AMOUNT))};
}

bool slot_active(const RawSlot& r) {
    if (r.source < 1 || r.source > SRC_MPE_Z || r.dest < 1 || r.dest > kLastDest || r.amount == 0) return false;
    if (r.aux > SRC_MPE_Z) return false;
    return r.aux_mode == 0 || r.aux != 0;  // "x 1-AUX" without an aux does nothing
}

// Bit k when source s is LFO k+1.
uint8_t lfo_bit(uint8_t s) {
    for (int32_t k = 0; k < 4; ++k)
        if (s == kLfoSources[k]) return uint8_t(1u << k);
    return 0;
}

// The LFO (bit) whose rate, skew or depth destination d is, 0 for any other destination.
uint8_t lfo_of_dest(int32_t d) {
    for (int32_t k = 0; k < 4; ++k)
        if (d == lfo_rate_dest(k) || d == lfo_skew_dest(k) || d == lfo_depth_dest(k)) return uint8_t(1u << k);
    return 0;
}

uint8_t chaos_bit(uint8_t s) {
    if (s == SRC_CHAOS1_X || s == SRC_CHAOS1_Y) return 1;
    if (s == SRC_CHAOS2_X || s == SRC_CHAOS2_Y) return 2;
    return 0;
}

bool reads_mpe(uint8_t s) { return s == SRC_MPE_Y || s == SRC_MPE_Z; }

// An LFO is in use when an active slot reads it; a slot aimed at an LFO's own rate, skew or depth
// counts only when that LFO is in use, which settles within four passes.
uint8_t resolve_lfos(const RawSlot raw[MATRIX_SLOTS], uint16_t active) {
    uint8_t used = 0;
    for (int32_t pass = 0; pass < 4; ++pass) {
        for (int32_t s = 0; s < MATRIX_SLOTS; ++s) {
            if (!(active >> s & 1)) continue;
            const uint8_t target = lfo_of_dest(raw[s].dest);
            if (target == 0 || (used & target)) used = uint8_t(used | lfo_bit(raw[s].source) | lfo_bit(raw[s].aux));
        }
    }
    return used;
}

// The index of curve value c in the shared table, adding it when there is room; NO_CURVE for 0
// and for values beyond the table's eight.
int8_t curve_index(MatrixSetup& m, int8_t values[MATRIX_CURVES], int8_t c) {
    if (c == 0) return NO_CURVE;
    for (int32_t i = 0; i < m.curve_count; ++i)
        if (values[i] == c) return int8_t(i);
    if (m.curve_count == MATRIX_CURVES) return NO_CURVE;
    values[m.curve_count] = c;
    m.curves[m.curve_count] = c == kExtremeCurve ? curve_extreme() : curve_from_knob(uint16_t((c + 128) * 257));
    return int8_t(m.curve_count++);
}

void mark_targeted(MatrixSetup& m, int32_t d) { m.targeted[d >> 5] |= 1u << (d & 31); }

bool any_targeted(const MatrixSetup& m, int32_t first, int32_t last) {
    for (int32_t d = first; d <= last; ++d)
        if (dest_targeted(m, d)) return true;
    return false;
}

void group_by_destination(MatrixSetup& m) {
    int32_t n = 0;
    for (int32_t d = 1; d <= kLastDest; ++d) {
        if (!dest_targeted(m, d)) continue;
        for (int32_t s = 0; s < MATRIX_SLOTS; ++s)
            if ((m.active >> s & 1) && m.slot[s].dest == d) m.order[n++] = uint8_t(s);
        m.group_dest[m.groups] = uint8_t(d);
        m.group_end[m.groups++] = uint8_t(n);
    }
}

void set_flags(MatrixSetup& m) {
    m.pitch[0] = dest_targeted(m, DEST_A_SEMI) || dest_targeted(m, DEST_A_FINE) || dest_targeted(m, DEST_A_OCT) ||
                 dest_targeted(m, DEST_A_COARSE) || dest_targeted(m, DEST_MASTER_TUNE);
    m.pitch[1] = dest_targeted(m, DEST_B_SEMI) || dest_targeted(m, DEST_B_FINE) || dest_targeted(m, DEST_B_OCT) ||
                 dest_targeted(m, DEST_B_COARSE) || dest_targeted(m, DEST_MASTER_TUNE);
    m.sub_pitch = dest_targeted(m, DEST_MASTER_TUNE);
    const int32_t firsts[3] = {DEST_ENV1_ATTACK, DEST_ENV2_ATTACK, DEST_ENV3_ATTACK};
    for (int32_t e = 0; e < 3; ++e) m.env_times[e] = any_targeted(m, firsts[e], firsts[e] + ENV_TIME_DESTS - 1);
    for (int32_t d = 1; d <= kLastDest; ++d) {
        const int32_t type = fx_dest_type(d);
        if (type == FX_EMPTY || !dest_targeted(m, d)) continue;
        m.fx_dests[m.fx_dest_count++] = uint8_t(d);
        m.fx_types = uint16_t(m.fx_types | 1u << type);
    }
}

}  // namespace

int32_t lfo_rate_dest(int32_t k) { return kRateDests[k & 3]; }
int32_t lfo_skew_dest(int32_t k) { return kSkewDests[k & 3]; }
int32_t lfo_depth_dest(int32_t k) { return DEST_LFO1_DEPTH + (k & 3); }

void matrix_setup(MatrixSetup& m, const uint8_t* patch) {
    fill_bytes(reinterpret_cast<uint8_t*>(&m), 0, int32_t(sizeof m));
    RawSlot raw[MATRIX_SLOTS];
    uint16_t active = 0;
    for (int32_t s = 0; s < MATRIX_SLOTS; ++s) {
        raw[s] = read_slot(patch, s);
        if (slot_active(raw[s])) active = uint16_t(active | 1u << s);
    }
    m.lfos_in_use = resolve_lfos(raw, active);
    int8_t curve_values[MATRIX_CURVES] = {};
    for (int32_t s = 0; s < MATRIX_SLOTS; ++s) {
        if (!(active >> s & 1)) continue;
        const RawSlot& r = raw[s];
        m.chaos_in_use = uint8_t(m.chaos_in_use | chaos_bit(r.source) | chaos_bit(r.aux));
        m.env3_in_use = m.env3_in_use || r.source == SRC_ENV3 || r.aux == SRC_ENV3;
        const bool per_voice = (reads_mpe(r.source) || reads_mpe(r.aux)) &&
                               (r.dest == DEST_A_POS || r.dest == DEST_B_POS || r.dest == DEST_AMP);
        const bool shaped = r.curve != 0 || r.aux != 0;
        MatrixSlot& slot = m.slot[s];
        const uint8_t lfo = lfo_bit(r.source);
        slot.source = r.bipolar && lfo ? uint8_t(SRC_LFO1_CENTRED + __builtin_ctz(lfo)) : r.source;
        slot.dest = r.dest;
        slot.aux = r.aux;
        slot.aux_inverse = r.aux_mode != 0;
        slot.centre = r.bipolar && (shaped || per_voice);  // per-voice sums start at 0
        slot.curve = curve_index(m, curve_values, r.curve);
        slot.aux_curve = r.aux != 0 ? curve_index(m, curve_values, r.aux_curve) : int8_t(NO_CURVE);
        slot.amount = r.amount;
        if (shaped) m.shaped = uint16_t(m.shaped | 1u << s);
        if (per_voice) {
            m.mpe = uint16_t(m.mpe | 1u << s);
            continue;
        }
        m.active = uint16_t(m.active | 1u << s);
        mark_targeted(m, r.dest);
        if (r.bipolar && !shaped) m.offset[r.dest] -= r.amount;  // the -0.5 of a bipolar source
    }
    group_by_destination(m);
    set_flags(m);
}
