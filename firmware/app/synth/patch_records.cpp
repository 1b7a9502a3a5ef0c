// Patch records: one parameter's bytes, a whole patch as records, applying them, fitting a size.
#include "patch_records.h"

#include "bytes.h"
#include "edit_state.h"
#include "exchange.h"
#include "fx_switch.h"
#include "lfo/lfo.h"
#include "lfo/stock_shapes.h"
#include "matrix_slots.h"
#include "mpe_routing.h"
#include "param_desc.h"
#include "param_table.h"
#include "param_value.h"
#include "wavetable/table_catalog.h"

namespace {

// Marks a record whose parameter number does not fit the first byte. Numbers 0 to 254 are written
// directly; 255 itself already takes the escaped form, with 0 as its extra byte.
constexpr uint8_t kEscape = 255;
constexpr int32_t kGlobalRecordBytes = 4;
// Older patches wrote the effects filter's type (FXF_MODE) as one byte choosing among 11 types;
// the field is now a u16 over the full list. A one-byte FXF_MODE record is such a patch: its
// byte maps to the same type in today's numbering (OFF, LP 12, LP 24, HP 12, HP 24, BP 12, BP 24,
// PEAK 12, PEAK 24, NOTCH 12, NOTCH 24), and a byte beyond the old list reads as OFF, so those
// patches keep their sound.
constexpr int32_t kLegacyFilterTypes = 11;
// Indexed by the old byte: a stored 3 (HP 12) becomes 13. The caller checks the index against
// kLegacyFilterTypes first.
const uint8_t kLegacyFilterType[kLegacyFilterTypes] = {0, 2, 3, 13, 14, 15, 16, 17, 18, 19, 20};

// These four tables hold matrix source and destination numbers by LFO index from 0. LFO 3 (k = 2)
// is source 5 and is modulated through destinations 56, 57 and 91. They must be kept in step with
// the matrix's own numbering.
const uint8_t kLfoSource[LFO_COUNT] = {1, 2, 5, 6};
const uint8_t kLfoRateDest[LFO_COUNT] = {13, 15, 56, 58};
const uint8_t kLfoSkewDest[LFO_COUNT] = {14, 16, 57, 59};
const uint8_t kLfoDepthDest[LFO_COUNT] = {89, 90, 91, 92};

// Stepping by the stride from LFO 1's RATE is valid because patch_layout.cpp asserts equal spacing
// of the four blocks.
int32_t lfo_block_offset(int32_t k) { return param_offset(L1_RATE) + LFO_PATCH_STRIDE * k; }

// The record layout of a parameter never depends on the patch: the fixed descriptor holds.
ParamDesc record_desc(int32_t p) { return param_desc_fixed(p); }

int32_t write_header(int32_t p, int32_t data_size, uint8_t* out) {
    if (p < kEscape) {
        out[0] = uint8_t(p);
        out[1] = uint8_t(data_size);
        return 2;
    }
    // The extra number byte counts as data, so a reader can step over the record by its length
    // alone. Parameter 300 with 2 data bytes gets the header 255, 3, 45.
    out[0] = kEscape;
    out[1] = uint8_t(data_size + 1);
    out[2] = uint8_t(p - kEscape);
    return 3;
}

bool field_is_valid(int32_t p, const ParamDesc& d) {
    // Fields wider than four bytes are not read as a number; they pass through the default case.
    int32_t f = d.size <= 4 ? field_get(d) : 0;
    switch (d.kind) {
        // A list's bound is exclusive, while an integer's max is inclusive. Matrix source lists
        // are held to SOURCE_COUNT_MPE instead of their descriptor's max.
        case K_LIST: return f < (is_matrix_source_list(p) ? SOURCE_COUNT_MPE : d.max);
        case K_INTEGER: return f >= d.min && f <= d.max;
        // Of the own tables, just the one selected by the descriptor's min is accepted for this
        // field.
        case K_TABLE: return f < FIRST_OWN_TABLE || f == FIRST_OWN_TABLE + d.min;
        // The unsigned cast turns a negative value into a huge one, so one comparison rejects both
        // ends.
        case K_CUTOFF: return uint32_t(f) <= 16777216u;
        default: return true;
    }
}

// A stored table name is printable ASCII padded with NULs: it ends at the first other byte.
void clean_table_name(uint8_t* field) {
    bool ended = false;
    for (int32_t i = 0; i < 6; ++i) {
        // Once set, ended stays set, so stale characters behind the first NUL are cleared too.
        // Index 5 always ends the name, leaving at most five characters and a terminator.
        ended = ended || i == 5 || field[i] < 0x20 || field[i] > 0x7e;
        if (ended) field[i] = 0;
    }
}

// Brings a just-written field to a valid value: out-of-range values go back to the default.
void validate_field(int32_t p, const ParamDesc& d) {
    uint8_t* field = edit().image + d.offset;
    if (d.kind == K_TABLE_NAME) clean_table_name(field);
    if (d.kind == K_DRAWN) drawn_shape_normalise(field);
    // The check runs on the bytes already in the image, so the caller must write the field first.
    // The whole field is replaced, not clamped.
    if (!field_is_valid(p, d)) copy_bytes(field, default_image() + d.offset, d.size);
}

// Writes one field record; returns whether the field now equals the record's bytes.
bool apply_field_record(int32_t p, const uint8_t* data, int32_t len, bool* applied) {
    ParamDesc d = record_desc(p);
    uint8_t* field = edit().image + d.offset;
    if (len == d.size) {
        copy_bytes(field, data, len);
    } else if (d.kind == K_DRAWN && len < d.size) {
        // A drawn shape's record may carry just the part in use; zeroing first keeps the tail of
        // the previous shape from surviving behind it.
        fill_bytes(field, 0, d.size);
        copy_bytes(field, data, len);
    } else {
        *applied = false;
        return false;
    }
    validate_field(p, d);
    *applied = true;
    // Compared after validation, so a value that was corrected or replaced by the default returns
    // false even though the record was applied.
    return bytes_equal(field, data, len);
}

bool apply_global_record(int32_t p, const uint8_t* data, int32_t len, bool* applied) {
    *applied = len == kGlobalRecordBytes;
    if (!*applied) return false;
    int32_t plain = int32_t(get_u32(data));
    param_set_plain(p, plain);
    // Reading the value back shows whether the setter kept it exactly.
    return global_plain(p) == plain;
}

// Walking slots in order, a type that already stands in an earlier slot is emptied.
void clean_fx_slots() {
    bool seen[FX_TYPE_COUNT] = {};
    for (int32_t s = 0; s < FX_SLOTS; ++s) {
        int32_t p = fx_slot_param(s);
        uint8_t& type = edit().image[record_desc(p).offset];
        // Empty slots may repeat. Unknown types are skipped as well, which also keeps the index
        // into seen within its bounds.
        if (type == FX_EMPTY || type >= FX_TYPE_COUNT) continue;
        if (seen[type]) {
            // With types 3, 5, 3 in order, the third slot is emptied. It is marked here because
            // the change comes from this rule and not from a record.
            type = FX_EMPTY;
            mark_changed(p);
        }
        seen[type] = true;
    }
}

// Five characters decide, so a stored "PIANO" matches a table called "PIANO 2". A shorter name
// must end at the same place in both.
bool name_matches(const uint8_t* stored, const char* name) {
    for (int32_t i = 0; i < 5; ++i) {
        if (stored[i] != uint8_t(name[i])) return false;
        if (stored[i] == 0) return true;
    }
    return true;
}

// Remembers which TABLE and TABLE NAME records arrived; index 0 is oscillator A, 1 is B.
struct TableRecords {
    bool table[2];
    bool name[2];
};

void follow_tables(const TableRecords& seen) {
    for (int32_t osc = 0; osc < 2; ++osc) {
        // A name record takes precedence over a table number. This waits until all records are in,
        // because the two can arrive in either order and each would otherwise act on a
        // half-updated pair.
        if (seen.name[osc]) find_table_by_name(osc);
        else if (seen.table[osc]) sync_table_name(osc == 0 ? A_TABLE : B_TABLE);
    }
}

void note_table_record(int32_t p, TableRecords* seen) {
    if (p == A_TABLE || p == B_TABLE) seen->table[p == B_TABLE] = true;
    if (p == A_TABLE_NAME || p == B_TABLE_NAME) seen->name[p == B_TABLE_NAME] = true;
}

// Sets no marks; fit_patch marks everything once it has finished setting parts back.
void restore_bytes(int32_t offset, int32_t n) { copy_bytes(edit().image + offset, default_image() + offset, n); }

bool lfo_feeds_matrix(int32_t k) {
    for (int32_t s = 0; s < MATRIX_SLOTS; ++s) {
        const uint8_t* slot = matrix_slot_bytes(s);
        // A slot counts as using the LFO when it has both an amount and a destination; serving as
        // its aux source is enough.
        bool live = get_u16(slot + SLOT_AMOUNT) != 0 && slot[SLOT_DEST] != 0;
        if (live && (slot[SLOT_SOURCE] == kLfoSource[k] || slot[SLOT_AUX] == kLfoSource[k])) return true;
    }
    return false;
}

void set_lfo_back(int32_t k) {
    restore_bytes(lfo_block_offset(k), LFO_PATCH_STRIDE);
    for (int32_t s = 0; s < MATRIX_SLOTS; ++s) {
        const uint8_t* slot = matrix_slot_bytes(s);
        uint8_t dest = slot[SLOT_DEST];
        bool targets = dest == kLfoRateDest[k] || dest == kLfoSkewDest[k] || dest == kLfoDepthDest[k];
        // A slot driven by this LFO or aimed at it is reset whole. One that merely uses it as aux
        // keeps its main routing and loses just the aux settings.
        if (slot[SLOT_SOURCE] == kLfoSource[k] || targets) {
            restore_bytes(matrix_slot_offset(s), MATRIX_SLOT_BYTES);
        } else if (slot[SLOT_AUX] == kLfoSource[k]) {
            // Two bytes cover aux and aux mode. The slot's own curve lies between them and the aux
            // curve, so it is stepped over and kept.
            restore_bytes(matrix_slot_offset(s) + SLOT_AUX, 2);
            restore_bytes(matrix_slot_offset(s) + SLOT_AUX_CURVE, 1);
        }
    }
}

bool set_slot_aux_back(int32_t s) {
    int32_t offset = matrix_slot_offset(s) + SLOT_AUX;
    constexpr int32_t kAuxBytes = SLOT_AUX_CURVE - SLOT_AUX + 1;  // aux, aux mode, curve, aux curve
    // Reporting no change for a slot already at its defaults keeps fit_patch from claiming it set
    // something back.
    if (bytes_equal(edit().image + offset, default_image() + offset, kAuxBytes)) return false;
    restore_bytes(offset, kAuxBytes);
    return true;
}

// With no room nothing is written, so the null pointer is never used and just the length comes
// back.
int32_t encoded_length() { return encode_patch(nullptr, 0, 0); }

// One step of 32-bit FNV-1a; the multiplication is meant to wrap.
void hash_step(uint32_t* h, uint32_t c) { *h = (*h ^ (c & 255)) * 16777619u; }

}  // namespace

int32_t record_data_size(int32_t p) {
    if (!param_valid(p)) return 0;
    ParamDesc d = record_desc(p);
    if (kind_is_global(d.kind)) return kGlobalRecordBytes;
    // A drawn shape's size depends on its current content, so it must be asked for again after
    // each edit.
    if (d.kind == K_DRAWN) return drawn_shape_record_size(edit().image + d.offset);
    return d.size;
}

int32_t write_record(int32_t p, uint8_t* out) {
    if (!param_valid(p)) return 0;
    ParamDesc d = record_desc(p);
    int32_t size = record_data_size(p);
    int32_t head = write_header(p, size, out);
    if (kind_is_global(d.kind)) put_u32(out + head, uint32_t(global_plain(p)));
    else copy_bytes(out + head, edit().image + d.offset, size);
    return head + size;
}

int32_t encode_patch(uint8_t* out, int32_t skip, int32_t room) {
    int32_t total = 0;
    uint8_t record[3 + DRAWN_SHAPE_BYTES];
    for (int32_t p = 0; p < PARAM_COUNT; ++p) {
        ParamDesc d = record_desc(p);
        if (kind_is_global(d.kind)) continue;
        int32_t size = record_data_size(p);
        // Fields equal to the default are left out, which is why decode_patch must load the
        // default sound before applying records.
        if (bytes_equal(edit().image + d.offset, default_image() + d.offset, size)) continue;
        int32_t len = write_record(p, record);
        for (int32_t i = 0; i < len; ++i, ++total) {
            // Every byte is counted but just those in the window are stored: skip 100 and room 50
            // put stream bytes 100 to 149 at out[0] to out[49]. A caller can fetch the stream in
            // pieces as long as the patch stays unchanged between calls.
            int32_t at = total - skip;
            if (at >= 0 && at < room) out[at] = record[i];
        }
    }
    return total;
}

int32_t apply_records(const uint8_t* bytes, int32_t n, bool exact) {
    TableRecords seen = {};
    int32_t pos = 0;
    int32_t result = 0;
    // A record needs two header bytes, so a single leftover byte ends the loop without an error.
    while (pos + 2 <= n) {
        int32_t len = bytes[pos + 1];
        int32_t next = pos + 2 + len;
        if (next > n) {
            result = -1;
            break;
        }
        int32_t p = bytes[pos];
        const uint8_t* data = bytes + pos + 2;
        // Advancing before the record is interpreted lets every continue below move on to the next
        // one.
        pos = next;
        if (p == kEscape) {
            if (len == 0) continue;
            p = kEscape + data[0];
            ++data;
            --len;
        }
        // Unknown parameter numbers are stepped over and the rest of the stream still applies.
        if (!param_valid(p)) continue;
        uint8_t legacy[2];
        if (p == FXF_MODE && len == 1) {
            put_u16(legacy, data[0] < kLegacyFilterTypes ? kLegacyFilterType[data[0]] : 0);
            data = legacy;
            len = 2;
        }
        bool applied = false;
        bool is_exact = kind_is_global(record_desc(p).kind) ? apply_global_record(p, data, len, &applied)
                                                            : apply_field_record(p, data, len, &applied);
        if (!applied) continue;
        mark_changed(p);
        // A value that validation altered keeps its mark even with exact, since the patch now
        // differs from what the record said.
        if (exact && is_exact) clear_mark(p);
        note_table_record(p, &seen);
    }
    // Even a truncated stream must not leave one effect type in two slots.
    clean_fx_slots();
    // After a truncated stream the table and its name are left as the records set them, because
    // the missing part might have held the other half.
    if (result == 0) follow_tables(seen);
    return result;
}

int32_t decode_patch(const uint8_t* bytes, int32_t n) {
    edit_load_default_image();
    // A truncated stream still goes through finish_whole_patch, as the default sound has already
    // replaced the old patch.
    int32_t result = apply_records(bytes, n, false);
    finish_whole_patch();
    return result;
}

void finish_whole_patch() {
    // Runs before mark_all, so whatever the rule changes is covered by the marks.
    mpe_routing_rule();
    mark_all();
    ++edit().generation;
}

int32_t apply_patch(const uint8_t* bytes, int32_t n, bool reset) {
    if (reset) {
        edit_load_default_image();
        // Marks are cleared before the records go in, so those standing afterwards come from
        // applying them.
        clear_all_marks();
        bump_changes();
        ++edit().generation;
    }
    return apply_records(bytes, n, true);
}

int32_t fit_patch(int32_t max) {
    if (encoded_length() <= max) return 0;
    int32_t bits = 0;
    // The first pass spares LFOs that feed the matrix; the second takes those too. Both go from
    // LFO 4 down and measure again before each step, so no more is given up than needed. If LFO 4
    // is in use and LFO 3 is not, LFO 3 goes first and sets bit 2.
    for (int32_t pass = 0; pass < 2 && encoded_length() > max; ++pass) {
        for (int32_t k = LFO_COUNT - 1; k >= 0 && encoded_length() > max; --k) {
            if ((bits >> k & 1) || (pass == 0 && lfo_feeds_matrix(k))) continue;
            set_lfo_back(k);
            bits |= 1 << k;
        }
    }
    for (int32_t s = MATRIX_SLOTS - 1; s >= 0 && encoded_length() > max; --s)
        if (set_slot_aux_back(s)) bits |= 16;
    if (bits != 0) {
        mpe_routing_rule();
        mark_all();
    }
    // Measured again because the routing rule may have changed the patch after the last check.
    if (encoded_length() > max) bits |= FIT_TOO_BIG;
    return bits;
}

uint32_t layout_hash() {
    uint32_t h = 2166136261u;
    for (int32_t p = 0; p < PARAM_COUNT; ++p) {
        ParamDesc d = param_desc_fixed(p);
        for (const char* c = d.label; *c; ++c) hash_step(&h, uint8_t(*c));
        hash_step(&h, d.kind);
        hash_step(&h, d.format);
        // Just the low byte of min and max enters the hash.
        hash_step(&h, uint8_t(d.min));
        hash_step(&h, uint8_t(d.max));
        hash_step(&h, d.size);
    }
    // The factory table count is included, so adding factory tables changes the hash even when no
    // descriptor does.
    hash_step(&h, FACTORY_TABLES);
    return h;
}

bool find_table_by_name(int32_t osc) {
    int32_t table_param = osc == 0 ? A_TABLE : B_TABLE;
    const uint8_t* name = edit().image + record_desc(osc == 0 ? A_TABLE_NAME : B_TABLE_NAME).offset;
    if (name[0] == 0) return false;
    int32_t found = 0;
    // Later matches overwrite earlier ones, which makes the highest number win; with no match,
    // found stays at table 0.
    for (int32_t t = FIRST_USER_TABLE; t < FIRST_OWN_TABLE; ++t)
        if (user_table_loaded(t) && name_matches(name, user_table_name(t))) found = t;
    ParamDesc d = record_desc(table_param);
    if (field_get(d) == found) return false;
    field_put(d, found);
    mark_changed(table_param);
    return true;
}
