// The table slots: what each oscillator's slot holds, and the loader that fills it step by step.
#include "table_store.h"

#include "additive_tables.h"
#include "automaton_tables.h"
#include "bytes.h"
#include "factory_tables.h"
#include "kick_table.h"
#include "level_builder.h"
#include "table_catalog.h"
#include "user_banks.h"

namespace {

enum Build : uint8_t { kIdle, kCopy, kKick, kAutomaton, kAdditive };

// The patch fields the loader reads: each oscillator's TABLE (u16) and its harmonics block.
constexpr int32_t kSlotBytes = TABLE_MAX_FRAMES * FRAME_BYTES;

struct Slot {
    int8_t data[kSlotBytes];
    TableSlotView view;
    int32_t loaded;            // complete table + 1; 0 none, or while building
    int32_t target;            // the table the slot works for, -1 none
    uint8_t build;             // Build running, kIdle none
    bool failed;               // target cannot load until it or its bank changes
    int32_t frames;            // frames of the table being built
    int32_t done;              // bytes copied, or frames built
    int32_t next_frame;        // additive: the frame the next step builds
    int32_t bank;              // user tables: bank, generation and image offset at the start
    uint32_t generation;
    int32_t offset;
    uint8_t harm[HARM_BLOCK_BYTES];
    AdditivePlan plan;
};

Slot g_slots[TABLE_SLOTS];
uint32_t g_generation = 0;  // the last generation given to a slot; never reused

// Called before a slot's samples change: what was read from them before is stale.
void touch(Slot& s) { s.view.generation = ++g_generation; }
const uint8_t kNoEdgeCounts[TABLE_MAX_FRAMES] = {};
const uint32_t kNoEdges[1] = {};

void empty_view(Slot& s) {
    s.view.data = nullptr;
    s.view.frames = 0;
    s.view.table = -1;
    s.view.scale_q12 = SCALE_UNITY_Q12;
    s.view.edges = kNoEdges;
    s.view.edge_counts = kNoEdgeCounts;
}

void show(Slot& s, int32_t t, int32_t frames, int32_t scale_q12) {
    s.view.data = s.data;
    s.view.frames = frames;
    s.view.table = t;
    s.view.scale_q12 = scale_q12;
}

void complete(Slot& s, int32_t t, int32_t scale_q12) {
    show(s, t, s.frames, scale_q12);
    s.build = kIdle;
    s.loaded = t + 1;
}

void fail(Slot& s) {
    s.build = kIdle;
    s.failed = true;
}

void build_automaton_frame(Slot& s, int32_t t) {
    static Spectrum spectrum;
    static FrameLevels levels;
    automaton_spectrum(t - FIRST_AUTOMATON_TABLE, s.done, &spectrum);
    render_levels(spectrum, &levels);
    store_levels(levels, gain_for_peak_q22(levels_peak_q2(levels)), s.data, s.frames, s.done);
}

void build_kick_frame(Slot& s) {
    static Spectrum spectrum;
    kick_spectrum(s.done, &spectrum);
    build_frame(spectrum, ADDITIVE_GAIN_Q22, s.data, s.frames, s.done);
}

void build_additive_frame(Slot& s) {
    static Spectrum spectrum;
    additive_spectrum(s.plan, s.next_frame, &spectrum);
    build_frame(spectrum, ADDITIVE_GAIN_Q22, s.data, s.frames, s.next_frame);
    s.next_frame = (s.next_frame + 1) % s.frames;
}

// Takes the oscillator's harmonics as the slot's new recipe. The frames already there stay playable
// while they are rebuilt when the table and the frame count are unchanged.
void take_harmonics(Slot& s, const uint8_t* harmonics, int32_t t) {
    touch(s);
    copy_bytes(s.harm, harmonics, HARM_BLOCK_BYTES);
    additive_plan(s.harm, &s.plan);
    const bool in_place = s.view.table == t && s.view.frames == s.plan.frames;
    if (!in_place) {
        empty_view(s);
        s.next_frame = 0;
    }
    s.frames = s.plan.frames;
    if (s.next_frame >= s.frames) s.next_frame = 0;
    s.done = 0;
    s.loaded = 0;
    s.build = kAdditive;
}

bool user_source_changed(const Slot& s) { return user_bank_generation(s.bank) != s.generation; }

// One unit of the running build: a frame, or a piece of a copy.
void continue_build(Slot& s, int32_t t) {
    touch(s);
    switch (s.build) {
        case kCopy: {
            const int32_t total = s.frames * FRAME_BYTES;
            const int32_t n = total - s.done < COPY_BYTES_PER_STEP ? total - s.done : COPY_BYTES_PER_STEP;
            if (!user_bank_read(s.bank, s.offset + s.done, reinterpret_cast<uint8_t*>(s.data) + s.done, n)) {
                fail(s);
                return;
            }
            s.done += n;
            if (s.done == total) complete(s, t, SCALE_UNITY_Q12);
            return;
        }
        case kAutomaton:
            build_automaton_frame(s, t);
            if (++s.done == s.frames) complete(s, t, SCALE_UNITY_Q12);
            return;
        case kKick:
            build_kick_frame(s);
            if (++s.done == s.frames) complete(s, t, KICK_SCALE_Q12);
            return;
        case kAdditive:
            build_additive_frame(s);
            if (++s.done == s.frames) complete(s, t, SCALE_UNITY_Q12);
            return;
        default:
            return;
    }
}

// Starts loading t into the slot and does its first unit of work.
void start(Slot& s, int32_t osc, int32_t t, const uint8_t* harmonics) {
    touch(s);
    s.target = t;
    s.failed = false;
    s.loaded = 0;
    s.done = 0;
    s.build = kIdle;
    if (t == FIRST_OWN_TABLE + osc) {
        take_harmonics(s, harmonics, t);
    } else {
        empty_view(s);
        if (is_factory_table(t) && t != KICK_TABLE) {
            s.frames = factory_decode(t, s.data);
            if (s.frames == 0) {
                fail(s);
                return;
            }
            complete(s, t, factory_scale_q12(t));
            s.view.edges = factory_edges(t);
            s.view.edge_counts = factory_edge_counts(t);
            return;
        }
        if (t == KICK_TABLE) {
            s.frames = KICK_FRAMES;
            s.build = kKick;
        } else if (is_automaton_table(t)) {
            s.frames = AUTOMATON_FRAMES;
            s.build = kAutomaton;
        } else if (is_user_table(t) && user_table_playable_frames(t) > 0) {
            s.frames = user_table_playable_frames(t);
            s.bank = user_table_bank(t);
            s.generation = user_bank_generation(s.bank);
            s.offset = user_table_image_offset(t);
            s.build = kCopy;
        } else {
            if (is_user_table(t)) {
                s.bank = user_table_bank(t);
                s.generation = user_bank_generation(s.bank);
            }
            fail(s);
            return;
        }
    }
    continue_build(s, t);
}

bool harmonics_changed(const Slot& s, const uint8_t* harmonics) { return !bytes_equal(s.harm, harmonics, HARM_BLOCK_BYTES); }

}  // namespace

void table_store_reset() {
    for (Slot& s : g_slots) {
        empty_view(s);
        s.loaded = 0;
        s.target = -1;
        s.build = kIdle;
        s.failed = false;
        s.frames = s.done = s.next_frame = 0;
        s.bank = 0;
        s.generation = 0;
        s.offset = 0;
    }
    user_banks_reset();
}

bool table_loader_step(int32_t osc, const uint8_t* patch) {
    if (uint32_t(osc) >= uint32_t(TABLE_SLOTS)) return true;
    Slot& s = g_slots[osc];
    if (s.view.edge_counts == nullptr) empty_view(s);  // first use without a reset
    const int32_t t = int32_t(get_u16(patch + TABLE_FIELD_OFFSET[osc]));
    const uint8_t* harmonics = patch + HARM_FIELD_OFFSET[osc];
    const bool own = t == FIRST_OWN_TABLE + osc;
    const bool user = is_user_table(t);
    if (s.target == t) {
        if (user && (s.loaded || s.failed || s.build) && user_source_changed(s)) {
            start(s, osc, t, harmonics);
        } else if (own && (s.loaded || s.build) && harmonics_changed(s, harmonics)) {
            take_harmonics(s, harmonics, t);
            continue_build(s, t);
        } else if (s.build != kIdle) {
            continue_build(s, t);
        } else if (!s.loaded && !s.failed) {
            start(s, osc, t, harmonics);
        }
    } else {
        start(s, osc, t, harmonics);
    }
    return s.failed || s.loaded == t + 1;
}

bool table_store_poll(const uint8_t* patch) {
    bool a = table_loader_step(0, patch);
    bool b = table_loader_step(1, patch);
    return a && b;
}

const TableSlotView& table_slot(int32_t osc) {
    static const TableSlotView kNone = {nullptr, 0, -1, SCALE_UNITY_Q12, kNoEdges, kNoEdgeCounts, 0};
    if (uint32_t(osc) >= uint32_t(TABLE_SLOTS)) return kNone;
    Slot& s = g_slots[osc];
    if (s.view.edge_counts == nullptr) empty_view(s);  // first use without a reset
    return s.view;
}

int32_t table_slot_complete(int32_t osc) {
    if (uint32_t(osc) >= uint32_t(TABLE_SLOTS)) return -1;
    return g_slots[osc].loaded - 1;
}

bool table_slot_ready(int32_t osc, int32_t t) {
    const TableSlotView& v = table_slot(osc);
    return v.frames > 0 && v.table == t;
}

int32_t table_slot_holding(int32_t t) {
    if (t == FIRST_OWN_TABLE || t == FIRST_OWN_TABLE + 1) return table_slot_ready(t - FIRST_OWN_TABLE, t) ? t - FIRST_OWN_TABLE : -1;
    for (int32_t o = 0; o < TABLE_SLOTS; ++o)
        if (table_slot_ready(o, t)) return o;
    return -1;
}
