// Shared by the fuzz targets: the engine brought up once per process, set back to its starting
// sound before every input, and a consistency pass that traps on any state the engine must never
// reach. Only the C interface is used, so the targets see the engine as every host does.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "vorna_engine.h"

namespace fuzz {

constexpr int32_t kParams = 425;
constexpr int32_t kTextBytes = 64;
constexpr int32_t kKnobMax = 65535;
constexpr int32_t kMidiChannel = 338;
constexpr int32_t kMpePlain = 1700;  // MIDI_CH 17, MPE
constexpr int32_t kFxTypes = 11;     // 0 EMPTY and ten effects
constexpr int32_t kFxSlotParams[7] = {186, 187, 188, 189, 190, 417, 418};
constexpr int32_t kDrawnShapeBytes = 86;
constexpr int32_t kDrawnMaxPoints = 17;
constexpr int32_t kDrawnPointBytes = 5;
constexpr int32_t kLfos = 4;
// Global parameters: TEMPO, CLICK and the seven device settings. Records can set them, so every
// input starts by putting them back.
constexpr int32_t kGlobalParams[9] = {90, 148, 338, 339, 419, 420, 422, 423, 424};

struct Start {
    int32_t global_plain[9];
    uint32_t layout_hash;
};

inline Start& start() {
    static Start s;
    return s;
}

[[noreturn]] inline void fail(const char* what, int32_t a, int32_t b) {
    fprintf(stderr, "inconsistent engine state: %s (%d, %d)\n", what, a, b);
    __builtin_trap();
}

// Once per process: the engine's starting state and what must stay the same across inputs.
inline void init_engine() {
    sw_init();
    for (int32_t i = 0; i < 9; ++i) start().global_plain[i] = sw_get_plain(kGlobalParams[i]);
    start().layout_hash = sw_layout_hash();
}

// Before every input: starting globals, the default patch and a cleared exchange buffer.
inline void reset_engine() {
    for (int32_t i = 0; i < 9; ++i) sw_set_plain(kGlobalParams[i], start().global_plain[i]);
    sw_apply(0, 1);
    memset(sw_buf(), 0, size_t(sw_buf_size()));
}

// Copies up to the buffer's size of input into the exchange buffer; returns the count copied.
inline int32_t put_bytes(const uint8_t* data, size_t size) {
    size_t room = size_t(sw_buf_size());
    size_t n = size < room ? size : room;
    memcpy(sw_buf(), data, n);
    return int32_t(n);
}

inline void check_result(const char* call, int32_t r) {
    if (r != 0 && r != -1) fail(call, r, 0);
}

inline void check_texts_and_values() {
    for (int32_t p = 0; p < kParams; ++p) {
        int32_t v = sw_value(p);
        if (v < 0 || v > kKnobMax) fail("sw_value out of 0..65535", p, v);
        const char* t = sw_text(p);
        if (!t) fail("sw_text is null", p, 0);
        int32_t len = 0;
        while (len < kTextBytes && t[len] != 0) ++len;
        if (len >= kTextBytes) fail("sw_text not terminated within 64 bytes", p, len);
        for (int32_t i = 0; i < len; ++i)
            if (uint8_t(t[i]) < 0x20 || uint8_t(t[i]) > 0x7e) fail("sw_text has a non-printable byte", p, i);
    }
    if (sw_value(kParams) != 0) fail("sw_value of an invalid parameter", kParams, sw_value(kParams));
    if (sw_text(kParams)[0] != 0) fail("sw_text of an invalid parameter is not empty", kParams, 0);
}

inline void check_fx_slots() {
    bool seen[kFxTypes] = {};
    for (int32_t p : kFxSlotParams) {
        int32_t plain = sw_get_plain(p);
        if (plain % 100 != 0) fail("effect slot plain is not whole", p, plain);
        int32_t type = plain / 100;
        if (type < 0 || type >= kFxTypes) fail("effect slot type out of range", p, type);
        if (type != 0 && seen[type]) fail("effect type in two slots", p, type);
        seen[type] = true;
    }
}

// A drawn shape holds 0 or 2..17 points, and nothing after its last point.
inline void check_drawn_shapes() {
    for (int32_t k = 0; k < kLfos; ++k) {
        const uint8_t* d = sw_lfo_drawn(k);
        if (!d) fail("sw_lfo_drawn is null", k, 0);
        int32_t n = d[0];
        if (n == 1 || n > kDrawnMaxPoints) fail("drawn shape point count", k, n);
        for (int32_t i = 1 + kDrawnPointBytes * n; i < kDrawnShapeBytes; ++i)
            if (d[i] != 0) fail("drawn shape has bytes after its points", k, i);
    }
    if (sw_lfo_drawn(kLfos) || sw_lfo_drawn(-1)) fail("sw_lfo_drawn of an invalid LFO is not null", 0, 0);
}

inline void check_state() {
    check_texts_and_values();
    check_fx_slots();
    check_drawn_shapes();
}

struct Encoded {
    uint8_t bytes[8192];
    int32_t n;
};

inline void encode_into(Encoded* e) {
    e->n = sw_encode();
    if (e->n < 0 || e->n > sw_buf_size()) fail("sw_encode length", e->n, 0);
    memcpy(e->bytes, sw_buf(), size_t(e->n));
}

inline void same_bytes(const char* what, const Encoded& a, const Encoded& b) {
    if (a.n != b.n) fail(what, a.n, b.n);
    for (int32_t i = 0; i < a.n; ++i)
        if (a.bytes[i] != b.bytes[i]) fail(what, i, int32_t(a.bytes[i]) << 8 | b.bytes[i]);
}

// Decodes e (the engine's own encoding, so it must be well formed) and checks the new state.
inline void decode_own(const Encoded& e) {
    memcpy(sw_buf(), e.bytes, size_t(e.n));
    if (sw_decode(e.n) != 0) fail("sw_decode rejects the engine's own encoding", e.n, 0);
    for (int32_t p = 0; p < kParams; ++p)
        if (!sw_changed(p)) fail("sw_decode left a parameter unmarked", p, 0);
    // The texts were read on the state this patch came from; the cheaper checks suffice here.
    check_fx_slots();
    check_drawn_shapes();
}

// The data of every parameter's record in an encoding made by the engine (so well formed).
struct Records {
    const uint8_t* data[kParams];
    int32_t len[kParams];
};

inline void split_records(const Encoded& e, Records* r) {
    for (int32_t p = 0; p < kParams; ++p) r->data[p] = nullptr, r->len[p] = -1;
    int32_t pos = 0;
    int32_t last = -1;
    while (pos < e.n) {
        if (pos + 2 > e.n) fail("sw_encode ends inside a record header", pos, e.n);
        int32_t p = e.bytes[pos];
        int32_t len = e.bytes[pos + 1];
        const uint8_t* data = e.bytes + pos + 2;
        if (pos + 2 + len > e.n) fail("sw_encode ends inside a record", pos, len);
        pos += 2 + len;
        if (p == 255) {
            if (len == 0) fail("sw_encode wrote an empty escape record", pos, 0);
            p = 255 + data[0], ++data, --len;
        }
        if (p >= kParams || p <= last) fail("sw_encode records out of number order", p, last);
        last = p;
        r->data[p] = data;
        r->len[p] = len;
    }
}

// A stream that runs past its end skips the table look-ups, so an oscillator's TABLE may disagree
// with a stored TABLE NAME until the next whole decode resolves the name. The round trip of such a
// state may change TABLE (0 and 13) and nothing else; set this to 0 to treat that as a failure.
#ifndef FUZZ_TOLERATE_UNRESOLVED_TABLES
#define FUZZ_TOLERATE_UNRESOLVED_TABLES 1
#endif

inline void same_patch_after_round_trip(const Encoded& before, const Encoded& after, bool complete) {
    if (complete || !FUZZ_TOLERATE_UNRESOLVED_TABLES) return same_bytes("encode, decode, encode differs", before, after);
    static Records a, b;
    split_records(before, &a);
    split_records(after, &b);
    for (int32_t p = 0; p < kParams; ++p) {
        if (p == 0 || p == 13) continue;
        if (a.len[p] != b.len[p]) fail("encode, decode, encode changes a record", p, b.len[p]);
        for (int32_t i = 0; i < a.len[p]; ++i)
            if (a.data[p][i] != b.data[p][i]) fail("encode, decode, encode changes a record", p, i);
    }
}

// After a target's call: the state is consistent, and the patch survives encode, decode, encode.
// With MPE on, a decode may route the MPE sources once, so the encoding settles after one more
// round; with MPE off it must come back byte for byte. `complete`: the call's stream did not run
// past its end. Changes the state (the next input resets).
inline void consistency_pass(bool complete = true) {
    check_state();
    static Encoded first, second, third;
    static Records records;
    encode_into(&first);
    split_records(first, &records);
    if (sw_get_plain(kMidiChannel) == kMpePlain) {
        decode_own(first);
        encode_into(&second);
        decode_own(second);
        encode_into(&third);
        same_bytes("MPE encoding does not settle after one decode", second, third);
    }
    sw_set_plain(kMidiChannel, 0);
    if (sw_layout_hash() != start().layout_hash) fail("layout hash changed", int32_t(sw_layout_hash()), 0);
    decode_own(first);
    encode_into(&second);
    same_patch_after_round_trip(first, second, complete);
    // Whatever the first state was, a decoded patch comes back byte for byte.
    decode_own(second);
    encode_into(&third);
    same_bytes("encode, decode, encode differs after a decode", second, third);
}

}  // namespace fuzz
