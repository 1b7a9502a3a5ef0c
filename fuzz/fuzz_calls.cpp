// Call sequences over the whole C interface: each step of the input picks an entry point (or a write
// into the exchange buffer or a wavetable bank), its arguments, edge values included, and the length
// of the block then rendered; a sample that is not finite or lies beyond full scale traps. Strings
// handed out must end within their bound; other results are read where they point, so the
// sanitizers see bad pointers; the voice count stays within 0..8; a step may run the other targets'
// state checks.
#include <math.h>

#include <tuple>
#include <type_traits>

#include "fuzz_common.h"

namespace {

constexpr int32_t kStringBound = 4096;   // no string the engine hands out is this long
constexpr int32_t kScratchWords = 1 << 14;
// Sizes of the blocks results point at.
constexpr int32_t kBankBytes = 81920;
constexpr int32_t kBanks = 3;
constexpr int32_t kMaxFrames = 128;
constexpr int32_t kFrameSamples = 256;
constexpr int32_t kMaxVoices = 8;

// The values hosts get wrong: signs, ends of ranges, counts just past a limit.
constexpr int32_t kEdges[] = {0, 1, -1, 2, 3, 4, 7, 8, 15, 16, 17, 23, 24, 31, 32, 63, 64, 100, 127, 128,
                              129, 255, 256, 337, 338, 424, 425, 1700, 8191, 8192, 8193, 10000, -10000,
                              16383, 16384, 32767, 32768, -32768, 65535, 65536, 0x7fffff, 0x800000,
                              INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1};
constexpr int32_t kEdgeCount = int32_t(sizeof kEdges / sizeof kEdges[0]);

class Input {
public:
    Input(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool empty() const { return p_ == end_; }
    uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
    int32_t u16() {
        int32_t low = byte();
        return low | byte() << 8;
    }
    int32_t word() {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w |= uint32_t(byte()) << (8 * i);
        return int32_t(w);
    }
    // An argument: an edge value, a number from -1 to 425 (parameters, notes, choices, counts),
    // a small signed number or any 32-bit value.
    int32_t arg() {
        uint8_t c = byte();
        if (c < 2 * kEdgeCount) return kEdges[c % kEdgeCount];
        if (c < 160) return u16() % (fuzz::kParams + 2) - 1;
        if (c < 250) return int32_t(c) - 160 - 32;
        return word();
    }
    const uint8_t* take(int32_t* n) {
        const uint8_t* at = p_;
        int32_t room = int32_t(end_ - p_);
        if (*n > room) *n = room;
        p_ += *n;
        return at;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

// What the caller hands in as out-buffers and byte arrays.
struct Scratch {
    uint32_t words[kScratchWords];
    uint8_t bytes[4 * kScratchWords];
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

// A count for a buffer of `capacity`: any value the caller may pass, negative ones included.
int32_t count_within(Input& in, int32_t capacity) {
    int32_t n = in.arg();
    return n > capacity ? capacity : n;
}

void look_at(const char* s, int32_t) {
    if (!s) fuzz::fail("a string result is null", 0, 0);
    int32_t n = 0;
    while (n < kStringBound && s[n] != 0) ++n;
    if (n == kStringBound) fuzz::fail("a string result does not end", n, 0);
}

// Reads the `count` elements a block result holds (null: nothing there).
template <typename T>
void look_at(const T* p, int32_t count) {
    if (!p) return;
    for (int32_t i = 0; i < count; ++i) {
        volatile T seen = p[i];
        (void)seen;
    }
}

void look_at(int32_t, int32_t) {}
void look_at(uint32_t, int32_t) {}

// Calls f with arguments drawn from the input and looks at its result, a block of `count` elements
// when it is a pointer.
template <typename R, typename... A>
void call(R (*f)(A...), Input& in, int32_t count = 1) {
    std::tuple<A...> args{A(in.arg())...};  // braced lists draw their arguments left to right
    if constexpr (std::is_void_v<R>) std::apply(f, args);
    else look_at(std::apply(f, args), count);
}

// The input's bytes (up to a count it gives) into the exchange buffer at an offset it gives.
void put_exchange(Input& in) {
    int32_t at = in.u16() % sw_buf_size();
    int32_t n = in.u16();
    if (n > sw_buf_size() - at) n = sw_buf_size() - at;
    const uint8_t* bytes = in.take(&n);
    memcpy(sw_buf() + at, bytes, size_t(n));
}

// The input's bytes into a user wavetable bank's memory (the header lies in its first 512 bytes,
// so the offset reaches as far as the input gives), for sw_bank_scan to read.
void put_bank(Input& in) {
    uint8_t* bank = sw_bank(in.byte() % kBanks);
    int32_t at = int32_t(int64_t(in.u16()) * kBankBytes >> 16);
    int32_t n = in.u16();
    if (n > kBankBytes - at) n = kBankBytes - at;
    const uint8_t* bytes = in.take(&n);
    memcpy(bank + at, bytes, size_t(n));
}

// The one string result that may be null: a choice that does not exist.
void call_choice_name(Input& in) {
    int32_t p = in.arg(), i = in.arg();
    if (const char* s = sw_choice_name(p, i)) look_at(s, 0);
}

void call_table_edges(Input& in) {
    int32_t t = in.arg(), f = in.arg();
    sw_table_edges(t, f, scratch().words, count_within(in, kScratchWords));
}

void call_midimap_encode(Input& in) {
    sw_midimap_encode(scratch().bytes, count_within(in, int32_t(sizeof scratch().bytes)));
}

void call_midimap_decode(Input& in) {
    int32_t n = count_within(in, int32_t(sizeof scratch().bytes));
    int32_t given = n > 0 ? n : 0;
    memcpy(scratch().bytes, in.take(&given), size_t(given));
    sw_midimap_decode(scratch().bytes, n);
}

// The consistency checks of the byte-consuming targets, at any point of a sequence.
void check_state(Input&) { fuzz::check_state(); }

using Step = void (*)(Input&);

#define CALL(name) [](Input& in) { call(name, in); }
#define CALL_BLOCK(name, count) [](Input& in) { call(name, in, count); }

const Step kSteps[] = {
    put_exchange, put_bank, check_state, call_choice_name, call_table_edges, call_midimap_encode, call_midimap_decode,
    CALL(sw_init), CALL_BLOCK(sw_buf, sw_buf_size()), CALL(sw_buf_size),
    CALL(sw_param_count), CALL(sw_label), CALL(sw_steps), CALL(sw_steps_vary), CALL(sw_bipolar),
    CALL(sw_automatable), CALL(sw_laneable), CALL(sw_param_dest), CALL(sw_param_cc), CALL(sw_param_nrpn),
    CALL(sw_value), CALL(sw_set_value), CALL(sw_set_plain), CALL(sw_get_plain), CALL(sw_adjust), CALL(sw_text),
    CALL(sw_changed), CALL(sw_clear_changed), CALL(sw_gen),
    CALL(sw_record), CALL(sw_apply), CALL(sw_encode), CALL(sw_decode), CALL(sw_fit), CALL(sw_layout_hash),
    CALL(sw_publish),
    CALL(sw_preset_count), CALL(sw_preset_name), CALL(sw_preset_category), CALL(sw_preset_load),
    CALL_BLOCK(sw_bank, kBankBytes), CALL(sw_bank_scan),
    CALL(sw_midimap_param), CALL(sw_midimap_learnable), CALL(sw_midimap_assign), CALL(sw_midimap_reset),
    CALL(sw_midimap_gen), CALL(sp_cc), CALL(sp_cc_last), CALL(sp_controller), CALL(sp_reset_controllers),
    CALL(sp_note_on), CALL(sp_note_off), CALL(sw_note), CALL(sp_tempo),
    CALL(sp_poll), CALL(sw_poll), CALL(sw_panic), CALL_BLOCK(sw_render, 2 * kMaxFrames), CALL(sw_transport),
    CALL(sw_voices),
    CALL(sw_factory_tables), CALL(sw_table_frames), CALL_BLOCK(sw_table_frame, kFrameSamples),
    CALL_BLOCK(sw_table_stored, kFrameSamples), CALL(sw_table_scale), CALL(sw_slot_table), CALL(sw_harm),
    CALL(sw_set_harm),
    CALL_BLOCK(sw_preview, kFrameSamples), CALL_BLOCK(sw_preview_at, kFrameSamples), CALL_BLOCK(sw_dist_curve, 128),
    CALL(sw_delay_ms), CALL_BLOCK(sw_lfo_drawn, fuzz::kDrawnShapeBytes), CALL(sw_set_lfo_drawn),
    CALL_BLOCK(sw_lfo_wave, 1024), CALL_BLOCK(sw_chaos_trace, 2 * 512), CALL(sw_dest_ready), CALL(sw_mod),
    CALL_BLOCK(sw_mod_values, 3),
    CALL(sw_live), CALL(sw_live_env), CALL(sw_live_env_level), CALL(sw_live_lfo), CALL(sw_live_pos),
    CALL(sw_live_table), CALL(sw_live_fx), CALL(sw_live_chaos), CALL(sw_live_voice_step), CALL(sw_gated),
    CALL(sw_seq_add), CALL(sw_seq_bars), CALL(sw_seq_clear), CALL(sw_seq_count), CALL(sw_seq_decode),
    CALL(sw_seq_delete), CALL(sw_seq_encode), CALL(sw_seq_free), CALL(sw_seq_key), CALL(sw_seq_move),
    CALL(sw_seq_param), CALL(sw_seq_play), CALL(sw_seq_point_set), CALL(sw_seq_points), CALL(sw_seq_poll),
    CALL(sw_seq_prefer), CALL(sw_seq_record), CALL(sw_seq_set), CALL(sw_seq_set_bars), CALL(sw_seq_state),
    CALL(sw_seq_thin), CALL(sw_seq_ticks), CALL(sw_seq_touch), CALL(sw_seq_value), CALL(sw_seq_version),
};

#undef CALL
#undef CALL_BLOCK

constexpr int32_t kStepCount = int32_t(sizeof kSteps / sizeof kSteps[0]);
// Every entry point once, the writes into the exchange buffer and a bank, and the state checks.
static_assert(kStepCount == 112 + 3, "one step per entry point of vorna_engine.h");

// Renders the block that follows every call, of 0 to 128 frames (0 lets notes pile up in the queue).
void render_and_check(Input& in, int32_t step) {
    const int32_t frames = in.byte() % (kMaxFrames + 1);
    const float* out = sw_render(frames);
    for (int32_t i = 0; i < 2 * frames; ++i) {
        if (!isfinite(out[i])) fuzz::fail("a sample is not finite", step, i);
        if (out[i] > 1.0f || out[i] < -1.0f) fuzz::fail("a sample lies beyond full scale", step, i);
    }
    if (sw_voices() < 0 || sw_voices() > kMaxVoices) fuzz::fail("sw_voices out of 0..8", step, sw_voices());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sw_init();
    Input in(data, size);
    for (int32_t step = 0; !in.empty(); ++step) {
        kSteps[in.byte() % kStepCount](in);
        render_and_check(in, step);
    }
    return 0;
}
