// Parameter values: knob values, plain values (x100), detents and the rules that follow a write.
#include "param_value.h"

#include "bytes.h"
#include "edit_state.h"
#include "fx_switch.h"
#include "lfo/stock_shapes.h"
#include "mpe_routing.h"
#include "param_desc.h"
#include "param_table.h"
#include "synth.h"
#include "wavetable/additive_tables.h"
#include "wavetable/table_catalog.h"

namespace {

// Converts each parameter between its stored field, a 0..65535 knob value and a plain value times
// 100, and applies the rules that follow a write. param_set_value, param_set_plain and
// param_adjust take the descriptor as the patch shapes it, write the field or global and mark the
// parameter changed. Follow-up rules then swap duplicate effect types, drop a drawn shape whose
// points were edited, refresh a table's saved name or add MPE routes. Rates work in division steps
// while their BPM switch is on, and tables work in positions that skip unloaded user tables.
constexpr int32_t kKnobMax = 65535;
constexpr int32_t kBipolarMax = 32767;
constexpr int32_t kCutoffTop = 16777216;
constexpr int32_t kLfoDivisionMax = 42;
constexpr int32_t kHarmonicPhaseBase = 16384;

// Nearest of n evenly spaced steps. With n = 5, step 2 becomes knob 32767 below and comes back
// here as 2. With n of 1 or less both return 0, which also avoids dividing by zero.
int32_t step_of_knob(int32_t v, int32_t n) { return n <= 1 ? 0 : int32_t((int64_t(v) * (n - 1) + 32767) / 65535); }
int32_t knob_of_step(int32_t i, int32_t n) { return n <= 1 ? 0 : int32_t(int64_t(i) * 65535 / (n - 1)); }

// x / 100 rounded half away from zero.
int32_t round_hundredths(int32_t x) {
    int64_t v = x;
    return int32_t(v >= 0 ? (v + 50) / 100 : -((-v + 50) / 100));
}

// LFO rates round to the nearest field where knob_of_step truncates: division 21 is stored as
// 32768, not 32767, and reads back as 21. Reading and writing must use the same pair.
int32_t lfo_division_of_field(int32_t f) { return int32_t((int64_t(f < kKnobMax ? f : kKnobMax) * 42 + 32767) / 65535); }
int32_t lfo_field_of_division(int32_t d) { return (d * 65535 + 21) / 42; }

int32_t count_of(const ParamDesc& d) { return d.max; }

int32_t oscillator_of(const ParamDesc& d) { return d.min; }

int32_t loaded_user_tables() {
    int32_t n = 0;
    for (int32_t t = FIRST_USER_TABLE; t < FIRST_OWN_TABLE; ++t) n += user_table_loaded(t);
    return n;
}

// A knob write through REVERB_SPIN in PLATE mode lands in REVERB_DAMP's field: mark that owner too.
void mark_write(int32_t p, const ParamDesc& d) {
    mark_changed(p);
    if (p == REVERB_SPIN && d.offset != param_offset(REVERB_SPIN)) mark_changed(REVERB_DAMP);
}

// Keeps a type in one slot by swapping: if p takes the type another slot holds, that slot receives
// what p held before. The caller must therefore read previous before it writes the field.
void apply_slot_rule(int32_t p, int32_t previous) {
    int32_t slot = fx_slot_of_param(p);
    if (slot < 0) return;
    uint8_t type = patch_byte(param_offset(p));
    // Empty may stand in several slots, so it is never swapped.
    if (type == FX_EMPTY || type == previous) return;
    for (int32_t s = 0; s < FX_SLOTS; ++s) {
        int32_t other = fx_slot_param(s);
        uint8_t& held = edit().image[param_offset(other)];
        if (other != p && held == type) {
            held = uint8_t(previous);
            mark_changed(other);
        }
    }
}

// The first column is the LFO's drawn shape, the rest are the parameters that shape it by points;
// returns -1 for others.
int32_t drawn_param_of_point_param(int32_t p) {
    static const int16_t kPoints[4][7] = {
        {L1_DRAWN, L1_SKEW, L1_START, L1_PEAK, L1_END, L1_PTX, L1_PTY},
        {L2_DRAWN, L2_SKEW, L2_START, L2_PEAK, L2_END, L2_PTX, L2_PTY},
        {L3_DRAWN, L3_SKEW, L3_START, L3_PEAK, L3_END, L3_PTX, L3_PTY},
        {L4_DRAWN, L4_SKEW, L4_START, L4_PEAK, L4_END, L4_PTX, L4_PTY},
    };
    for (const auto& lfo : kPoints)
        for (int32_t k = 1; k < 7; ++k)
            if (lfo[k] == p) return lfo[0];
    return -1;
}

// Editing a point parameter throws away that LFO's drawn shape. A field whose first byte is
// already 0 is left alone, so it is not marked as changed.
void apply_drawn_rule(int32_t p) {
    int32_t drawn = drawn_param_of_point_param(p);
    if (drawn < 0) return;
    uint8_t* field = edit().image + param_offset(drawn);
    if (field[0] == 0) return;
    fill_bytes(field, 0, DRAWN_SHAPE_BYTES);
    mark_changed(drawn);
}

void apply_table_name_rule(int32_t p) {
    if (p == A_TABLE || p == B_TABLE) sync_table_name(p);
}

void after_write(int32_t p) {
    apply_drawn_rule(p);
    apply_table_name_rule(p);
}

// Stores without checking, so callers clamp first. Tempo is also handed to the synth; the others
// are just stored.
void set_global(const ParamDesc& d, int32_t value) {
    if (d.kind == K_TEMPO) {
        edit().tempo = value;
        synth_set_tempo(value);
    } else if (d.kind == K_CLICK) {
        edit().click = value;
    } else {
        edit().settings[d.offset] = value;
    }
}

int32_t rate_field_of_step(const ParamDesc& d, int32_t i) {
    int32_t n = rate_divisions(d.kind);
    i = clamp_i32(i, 0, n - 1);
    return d.kind == K_LFO_RATE ? lfo_field_of_division(i) : knob_of_step(i, n);
}

int32_t rate_step_of_field(const ParamDesc& d, int32_t f) {
    return d.kind == K_LFO_RATE ? lfo_division_of_field(f) : step_of_knob(f, rate_divisions(d.kind));
}

// The new field value a knob value v gives, for the kinds a knob writes directly.
int32_t field_of_knob(int32_t p, const ParamDesc& d, int32_t v) {
    int32_t i = step_of_knob(v, param_steps(p));
    switch (d.kind) {
        // Knob 0 would give -32768; the clamp keeps the range symmetric at -32767..32767.
        case K_BIPOLAR: return clamp_i32(v - 32768, -kBipolarMax, kBipolarMax);
        case K_LIST: return i;
        case K_INTEGER: return i + d.min;
        case K_TABLE: return table_at_position(oscillator_of(d), i);
        // Repeats the knob's high byte in the low byte so that 65535 reaches 16777215, while field
        // >> 8 still returns the knob value exactly.
        case K_CUTOFF: return v * 256 + (v >> 8);
        case K_LFO_RATE: case K_DELAY_TIME: case K_MOD_RATE: case K_CHAOS_RATE:
            return rate_synced(p) ? rate_field_of_step(d, step_of_knob(v, rate_divisions(d.kind))) : v;
        default: return v;
    }
}

// x packs an index above bit 8 and the byte to store below it. Values from 16384 address the
// second block: x = 5 stores 5 in the first byte, x = 16384 + 5 stores it at HARM_COUNT. The index
// wraps, so it stays inside the two blocks.
void set_harmonic_byte(const ParamDesc& d, int32_t x) {
    if (x < 0) return;
    int32_t index = x < kHarmonicPhaseBase ? (x >> 8) % HARM_COUNT : HARM_COUNT + ((x - kHarmonicPhaseBase) >> 8) % HARM_COUNT;
    edit().image[d.offset + index] = uint8_t(x & 255);
}

void load_stock_shape(const ParamDesc& d, int32_t x) {
    uint8_t* field = edit().image + d.offset;
    uint8_t shape[DRAWN_SHAPE_BYTES];
    // The shape is loaded into a local buffer, so a failed load leaves the patch field as it was.
    if (!stock_shape_load(x, shape)) return;
    copy_bytes(field, shape, DRAWN_SHAPE_BYTES);
    drawn_shape_normalise(field);
}

// Walks |d| detents over values 0..last, landing only where `lands` allows; returns the end value.
template <typename Lands>
int32_t walk_detents(int32_t from, int32_t d, int32_t last, Lands lands) {
    int32_t step = d < 0 ? -1 : 1;
    int32_t left = d < 0 ? -d : d;
    int32_t at = from;
    // Refused values use up no detent. From 2 with two detents and 3 refused, the walk ends at 5;
    // if the values stop at 4, it returns 4, the last one allowed.
    for (int32_t v = from + step; left > 0 && v >= 0 && v <= last; v += step) {
        if (!lands(v)) continue;
        at = v;
        --left;
    }
    return at;
}

// Returns true when p is an effect slot or a matrix destination, even if the value could not move,
// so param_adjust does nothing more. False hands the other kinds back to it.
bool adjust_walk(int32_t p, int32_t d) {
    const ParamDesc desc = param_desc(p);
    int32_t current = field_get(desc);
    int32_t next = current;
    int32_t slot = fx_slot_of_param(p);
    if (slot >= 0) {
        next = walk_detents(current, d, FX_TYPE_COUNT - 1, [p](int32_t t) {
            // Types held by other slots are stepped over, so turning a slot never swaps effects
            // the way a direct write does; empty is open to all slots.
            if (t == FX_EMPTY) return true;
            for (int32_t s = 0; s < FX_SLOTS; ++s) {
                int32_t other = fx_slot_param(s);
                if (other != p && patch_byte(param_offset(other)) == t) return false;
            }
            return true;
        });
    } else if (desc.names == NL_MATRIX_DESTS) {
        next = walk_detents(current, d, DEST_COUNT - 1, [](int32_t dest) { return fx_dest_ready(edit().image, dest); });
    } else {
        return false;
    }
    if (next != current) {
        field_put(desc, next);
        mark_changed(p);
    }
    return true;
}

int32_t clamp_detents(int32_t d) { return clamp_i32(d, -kCutoffTop, kCutoffTop); }

}  // namespace

// Copies the chosen user table's name into the patch, up to five characters padded with zeros; a
// table that is not a user table clears it. The name is marked only when its bytes differ.
void sync_table_name(int32_t p) {
    int32_t name_param = p == A_TABLE ? A_TABLE_NAME : B_TABLE_NAME;
    int32_t table = field_get(param_desc_fixed(p));
    uint8_t name[6] = {};
    if (is_user_table(table)) {
        const char* src = user_table_name(table);
        for (int32_t i = 0; i < 5 && src[i]; ++i) name[i] = uint8_t(src[i]);
    }
    uint8_t* field = edit().image + param_offset(name_param);
    if (bytes_equal(field, name, 6)) return;
    copy_bytes(field, name, 6);
    mark_changed(name_param);
}

int32_t rate_step(int32_t p) {
    ParamDesc d = param_desc_fixed(p);
    return rate_step_of_field(d, field_get(d));
}

bool rate_synced(int32_t p) {
    if (!param_valid(p)) return false;
    ParamDesc d = param_desc_fixed(p);
    // The kind is tested first because sync_offset has a meaning for rate kinds only.
    return kind_is_rate(d.kind) && patch_byte(d.sync_offset) != 0;
}

// The extra step is the oscillator's own table, which sits behind the loaded user tables.
int32_t table_steps() { return FACTORY_TABLES + AUTOMATON_TABLES + loaded_user_tables() + 1; }

// Built-in tables keep their number and loaded user tables close up behind them. If just the
// second and fourth user tables are loaded, they take FIRST_USER_TABLE and the position after it,
// and the own table takes the next.
int32_t table_position(int32_t osc, int32_t table) {
    (void)osc;
    if (table >= 0 && table < FIRST_USER_TABLE) return table;
    int32_t position = FIRST_USER_TABLE;
    for (int32_t t = FIRST_USER_TABLE; t < FIRST_OWN_TABLE; ++t) {
        if (!user_table_loaded(t)) continue;
        if (t == table) return position;
        ++position;
    }
    return position;  // unloaded user tables and the own table share the last position
}

// Inverse of table_position for the tables that have a position of their own; a position past the
// loaded ones gives the oscillator's own table.
int32_t table_at_position(int32_t osc, int32_t position) {
    if (position < 0) return 0;
    if (position < FIRST_USER_TABLE) return position;
    int32_t k = FIRST_USER_TABLE;
    for (int32_t t = FIRST_USER_TABLE; t < FIRST_OWN_TABLE; ++t) {
        if (!user_table_loaded(t)) continue;
        if (k == position) return t;
        ++k;
    }
    return FIRST_OWN_TABLE + osc;
}

// Returns 0 for a continuous parameter, which includes a rate whose BPM switch is off.
int32_t param_steps(int32_t p) {
    if (!param_valid(p)) return 0;
    ParamDesc d = param_desc(p);
    switch (d.kind) {
        case K_LIST: case K_SETTING: case K_CLICK: return count_of(d);
        case K_INTEGER: return d.max - d.min + 1;
        case K_TABLE: return table_steps();
        case K_LFO_RATE: case K_DELAY_TIME: case K_MOD_RATE: case K_CHAOS_RATE:
            return rate_synced(p) ? rate_divisions(d.kind) : 0;
        default: return 0;
    }
}

const char* param_choice_name(int32_t p, int32_t i) {
    if (!param_valid(p)) return nullptr;
    ParamDesc d = param_desc(p);
    if (d.kind != K_LIST || d.format != F_CHOICE || i < 0 || i >= param_steps(p)) return nullptr;
    const NameList& names = name_list(d.names);
    return i < names.size ? names.names[i] : nullptr;
}

int32_t global_plain(int32_t p) {
    ParamDesc d = param_desc_fixed(p);
    if (d.kind == K_TEMPO) return edit().tempo * 100;
    if (d.kind == K_CLICK) return edit().click * 100;
    // Needs a valid global: a patch parameter would reach this line and index the settings with
    // its image offset.
    return edit().settings[d.offset] * 100;
}

int32_t param_value(int32_t p) {
    if (!param_valid(p)) return 0;
    ParamDesc d = param_desc(p);
    int32_t n = param_steps(p);
    switch (d.kind) {
        // 160 BPM gives 140 x 65535 / 280 = 32767, which param_set_value turns back into 160.
        case K_TEMPO: return (edit().tempo - TEMPO_MIN) * 65535 / (TEMPO_MAX - TEMPO_MIN);
        case K_CLICK: return edit().click * 65535 / 2;
        case K_SETTING: return knob_of_step(edit().settings[d.offset], n);
        case K_HARMONICS: case K_TABLE_NAME: case K_DRAWN: return 0;
        default: break;
    }
    int32_t f = field_get(d);
    switch (d.kind) {
        case K_BIPOLAR: return f + 32768;
        // A stored MPE source lies past the end of the list while MPE is off, and then reads as
        // the first choice.
        case K_LIST: return f >= n || n <= 1 ? 0 : knob_of_step(f, n);
        case K_INTEGER: return knob_of_step(f - d.min, n);
        case K_TABLE: return knob_of_step(table_position(oscillator_of(d), f), n);
        // param_adjust can leave the field at 16777216, whose high part would be 65536; the clamp
        // keeps the result at 65535.
        case K_CUTOFF: return clamp_i32(f, 0, 0xFFFF00) >> 8;
        case K_LFO_RATE: case K_DELAY_TIME: case K_MOD_RATE: case K_CHAOS_RATE:
            return rate_synced(p) ? knob_of_step(rate_step_of_field(d, f), n) : f;
        default: return f;
    }
}

bool param_set_value(int32_t p, int32_t knob) {
    if (!param_valid(p)) return false;
    ParamDesc d = param_desc(p);
    int32_t v = clamp_i32(knob, 0, kKnobMax);
    if (d.kind == K_HARMONICS || d.kind == K_TABLE_NAME || d.kind == K_DRAWN) return false;
    if (d.kind == K_TEMPO) {
        int32_t bpm = (v * 280 + 32767) / 65535 + TEMPO_MIN;
        // param_set_plain marks the parameter even if nothing changes, so equal values are
        // filtered out here.
        if (bpm * 100 != global_plain(p)) param_set_plain(p, bpm * 100);
        return true;
    }
    if (d.kind == K_CLICK || d.kind == K_SETTING) {
        int32_t i = step_of_knob(v, param_steps(p));
        if (i * 100 != global_plain(p)) param_set_plain(p, i * 100);
        return true;
    }
    // Four bytes are enough because the larger kinds and the globals have already returned.
    uint8_t before[4];
    copy_bytes(before, edit().image + d.offset, d.size);
    field_put(d, field_of_knob(p, d, v));
    // A knob movement too small to change the field ends here, with no mark and no follow-up rule.
    if (bytes_equal(before, edit().image + d.offset, d.size)) return true;
    mark_write(p, d);
    apply_slot_rule(p, before[0]);
    after_write(p);
    return true;
}

void param_set_plain(int32_t p, int32_t x) {
    if (!param_valid(p)) return;
    ParamDesc d = param_desc(p);
    mark_write(p, d);
    // Read before the write, since the slot rule may hand this type to another slot.
    int32_t previous = d.size > 0 ? edit().image[d.offset] : 0;
    // For knobs 10000 means 100%: x = 5000 gives 32768. The 64-bit product keeps large x from
    // overflowing before the clamp.
    int32_t k = int32_t(clamp_i64((int64_t(x) * 65535 + 5000) / 10000, 0, kKnobMax));
    int32_t i = round_hundredths(x);
    switch (d.kind) {
        case K_KNOB: field_put(d, k); break;
        case K_BIPOLAR: field_put(d, int32_t(clamp_i64(int64_t(x) * kBipolarMax / 10000, -kBipolarMax, kBipolarMax))); break;
        // Source lists accept the MPE sources even with MPE off, so such a value is stored and not
        // cut to the shorter list.
        case K_LIST: field_put(d, clamp_i32(i, 0, (is_matrix_source_list(p) ? SOURCE_COUNT_MPE : count_of(d)) - 1)); break;
        case K_INTEGER: field_put(d, clamp_i32(i, d.min, d.max)); break;
        // A negative value selects the oscillator's own table, matching the -100 that
        // param_get_plain returns for it.
        case K_TABLE: field_put(d, i < 0 ? FIRST_OWN_TABLE + oscillator_of(d) : table_at_position(oscillator_of(d), i)); break;
        case K_CUTOFF: field_put(d, k * 256 + (k >> 8)); break;
        case K_LFO_RATE: case K_DELAY_TIME: case K_MOD_RATE: case K_CHAOS_RATE:
            field_put(d, rate_synced(p) ? rate_field_of_step(d, i) : k);
            break;
        case K_TEMPO: set_global(d, clamp_i32(i, TEMPO_MIN, TEMPO_MAX)); break;
        case K_CLICK: set_global(d, clamp_i32(i, 0, 2)); break;
        case K_SETTING:
            set_global(d, clamp_i32(i, 0, count_of(d) - 1));
            // Runs after the setting is stored because the rule reads MIDI_CH from the settings;
            // for other channels it returns at once.
            mpe_routing_rule();
            break;
        // Drawn shapes and harmonics take x as a raw code, not as hundredths.
        case K_DRAWN: load_stock_shape(d, x); break;
        case K_HARMONICS: set_harmonic_byte(d, x); break;
        default: break;  // table names take no plain value
    }
    apply_slot_rule(p, previous);
    after_write(p);
}

int32_t param_get_plain(int32_t p) {
    if (!param_valid(p)) return NO_PLAIN;
    ParamDesc d = param_desc(p);
    if (kind_is_global(d.kind)) return global_plain(p);
    if (d.kind == K_HARMONICS || d.kind == K_TABLE_NAME || d.kind == K_DRAWN) return NO_PLAIN;
    int32_t f = field_get(d);
    switch (d.kind) {
        case K_BIPOLAR: {
            int64_t scaled = int64_t(f) * 10000;
            // Rounding to nearest undoes the truncation on writing: 5000 is stored as 16383 and
            // reads back as 5000.
            return int32_t(scaled >= 0 ? (scaled + 16383) / 32767 : -((-scaled + 16383) / 32767));
        }
        case K_LIST: case K_INTEGER: return f * 100;
        case K_TABLE:
            if (f == FIRST_OWN_TABLE + oscillator_of(d)) return -100;
            // User tables have no plain value; their positions shift with the set of loaded
            // tables.
            return f < FIRST_USER_TABLE ? table_position(oscillator_of(d), f) * 100 : NO_PLAIN;
        case K_CUTOFF: f = clamp_i32(f >> 8, 0, kKnobMax); break;
        case K_LFO_RATE: case K_DELAY_TIME: case K_MOD_RATE: case K_CHAOS_RATE:
            if (rate_synced(p)) return rate_step_of_field(d, f) * 100;
            break;
        default: break;
    }
    return int32_t((int64_t(f) * 10000 + 32767) / 65535);
}

void param_adjust(int32_t p, int32_t detents) {
    // Clamped first: the walks negate the count, which INT32_MIN does not survive.
    const int64_t dd = clamp_detents(detents);
    if (!param_valid(p) || adjust_walk(p, int32_t(dd))) return;
    ParamDesc d = param_desc(p);
    int32_t n = param_steps(p);
    mark_write(p, d);
    if (kind_is_global(d.kind)) {
        int32_t now = global_plain(p) / 100;
        int32_t lo = d.kind == K_TEMPO ? TEMPO_MIN : 0;
        int32_t hi = d.kind == K_TEMPO ? TEMPO_MAX : n - 1;
        set_global(d, int32_t(clamp_i64(now + dd, lo, hi)));
        if (d.kind == K_SETTING) mpe_routing_rule();
        return;
    }
    if (d.kind == K_HARMONICS || d.kind == K_TABLE_NAME || d.kind == K_DRAWN) return;
    int32_t f = field_get(d);
    int32_t next = f;
    switch (d.kind) {
        // One detent is 1% of the range, 655 of 65535. The sum is 64-bit, so a large detent count
        // reaches the clamp without overflowing.
        case K_KNOB: next = int32_t(clamp_i64(f + dd * 655, 0, kKnobMax)); break;
        case K_BIPOLAR: next = int32_t(clamp_i64(f + dd * 328, -kBipolarMax, kBipolarMax)); break;
        // A field outside the current list counts from the first choice.
        case K_LIST: next = int32_t(clamp_i64((f < n ? f : 0) + dd, 0, n - 1)); break;
        case K_INTEGER: next = int32_t(clamp_i64(f + dd, d.min, d.max)); break;
        case K_TABLE:
            // The bounds can be loose because table_at_position turns -1 into table 0 and a
            // position past the end into the own table.
            next = table_at_position(oscillator_of(d), int32_t(clamp_i64(table_position(oscillator_of(d), f) + dd, -1, 0x7fff)));
            break;
        case K_CUTOFF: next = int32_t(clamp_i64(f + dd * 167772, 0, kCutoffTop)); break;
        default:  // the four rate kinds
            // Moves by whole divisions from the nearest one, so a field between two divisions
            // snaps onto the grid.
            if (rate_synced(p)) next = rate_field_of_step(d, int32_t(clamp_i64(rate_step_of_field(d, f) + dd, 0, n - 1)));
            else next = int32_t(clamp_i64(f + dd * 655, 0, kKnobMax));
            break;
    }
    // No slot rule is needed here, since effect slots were handled by adjust_walk.
    field_put(d, next);
    after_write(p);
}
