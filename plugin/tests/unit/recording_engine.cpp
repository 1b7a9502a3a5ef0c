// A stand-in engine library for the processor's tests: the 50 entry points the plug-in binds, with
// four automatable parameters, simple texts and records, a held-note DC output, and a log of every
// call that matters to the processor, stamped with the engine frames rendered before it.
// Built without sp_poll (RECORDING_ENGINE_WITHOUT_SP_POLL) it is the library that lacks an export.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "vorna_engine.h"

// The tests look these functions up by name in the loaded library, so the names must not be
// mangled and must stay exported even when other symbols are hidden.
#define TEST_API extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kParams = 425;
constexpr int kBuffer = 8192;
constexpr int kLogSize = 65536;

struct Event {
    int32_t code, a, b, frame;
};

// One buffer serves both directions: the caller puts records here before sw_apply or sw_decode,
// and sw_record and sw_encode write their result here. Each call overwrites the last, so results
// have to be copied out first.
uint8_t g_buf[kBuffer];
uint16_t g_value[kParams];
bool g_changed[kParams];
int32_t g_plain[kParams];
uint8_t g_bank[3][81920];
// Room for the format byte and 128 entries of three bytes: 1 + 128 * 3 = 385. The first byte is 0
// until a map is set, which sw_midimap_encode takes as no map.
uint8_t g_map[385];
int32_t g_mapBytes = 4;
bool g_held[128];
float g_block[256];
int32_t g_frames = 0;
int32_t g_lastCc = -1;
int32_t g_modValues[3] = {0, 0, 1234};
char g_text[64];
Event g_log[kLogSize];
int32_t g_logCount = 0;

void log(int32_t code, int32_t a = 0, int32_t b = 0) {
    // When the log is full, further events are dropped and the earlier ones stay. A long test has
    // to call rec_clear if it wants to see late events.
    if (g_logCount < kLogSize) g_log[g_logCount++] = {code, a, b, g_frames};
}

bool valid(int32_t p) { return p >= 0 && p < kParams; }

const uint16_t kDefaults[4] = {32768, 0, 49152, 6554};
const char* const kLabels[4] = {"CUTOFF", "WAVE", "LEVEL", "RES"};
const char* const kWaves[5] = {"SAW", "SQUARE", "SYNC WIN", "NOISE", "SINE"};

void defaults() {
    for (int p = 0; p < kParams; ++p) g_value[p] = p < 4 ? kDefaults[p] : 0;
}

// Reads records of four bytes: number, the length 2, value low byte, value high byte. 3, 2, 0x9A,
// 0x19 sets parameter 3 to 0x199A, which is 6554. Records are applied as they are read, so an
// error returns -1 but keeps the reset and the records before it.
int32_t decodeRecords(int32_t n, bool reset) {
    if (n < 0 || n > kBuffer) return -1;
    if (reset) defaults();
    for (int32_t i = 0; i < n;) {
        if (i + 4 > n || g_buf[i + 1] != 2) return -1;
        int32_t p = g_buf[i];
        if (!valid(p)) return -1;
        g_value[p] = uint16_t(g_buf[i + 2] | (g_buf[i + 3] << 8));
        g_changed[p] = true;
        i += 4;
    }
    return 0;
}

}  // namespace

// Codes of the log.
enum {
    kInit = 1, kNoteOn, kNoteOff, kController, kResetControllers, kPanic, kTransport, kSetPlain, kCc,
    kPublish, kDecode, kApply, kBankScan, kMapDecode, kMapAssign, kPoll, kSetValue
};

TEST_API int32_t rec_count(void) { return g_logCount; }
TEST_API void rec_clear(void) { g_logCount = 0; }
// Fields 0 to 2 are the code and its two arguments, and any other field is the frame. An index
// outside the log gives -1, so a reader can run past the end without harm.
TEST_API int32_t rec_event(int32_t i, int32_t field) {
    if (i < 0 || i >= g_logCount) return -1;
    const Event& e = g_log[i];
    return field == 0 ? e.code : field == 1 ? e.a : field == 2 ? e.b : e.frame;
}
TEST_API int32_t rec_frames(void) { return g_frames; }
TEST_API int32_t rec_plain(int32_t p) { return valid(p) ? g_plain[p] : 0; }

void sw_init(void) {
    defaults();
    std::memset(g_changed, 0, sizeof(g_changed));
    g_plain[420] = 100;
    log(kInit);
}
uint8_t* sw_buf(void) { return g_buf; }
int32_t sw_buf_size(void) { return kBuffer; }
uint8_t* sw_bank(int32_t b) { return b >= 0 && b < 3 ? g_bank[b] : nullptr; }
int32_t sw_bank_scan(int32_t b) {
    // The slot's first byte is logged so that a test can tell which image was there at the time of
    // the scan. A slot number out of range logs -1.
    log(kBankScan, b, b >= 0 && b < 3 ? g_bank[b][0] : -1);
    return 0;
}
void sw_publish(void) { log(kPublish); }
int32_t sw_param_count(void) { return kParams; }
const char* sw_label(int32_t p) { return p >= 0 && p < 4 ? kLabels[p] : ""; }
int32_t sw_steps(int32_t p) { return p == 1 ? 5 : p == 420 ? 25 : 0; }
int32_t sw_steps_vary(int32_t) { return 0; }
int32_t sw_automatable(int32_t p) { return p >= 0 && p < 4; }
const char* sw_choice_name(int32_t p, int32_t i) { return p == 1 && i >= 0 && i < 5 ? kWaves[i] : nullptr; }
int32_t sw_value(int32_t p) { return valid(p) ? g_value[p] : 0; }
int32_t sw_set_value(int32_t p, int32_t knob) {
    if (!valid(p)) return 0;
    // Limiting comes before the cast, because uint16_t would wrap: 65536 would become 0 instead of
    // the maximum.
    knob = knob < 0 ? 0 : knob > 65535 ? 65535 : knob;
    g_value[p] = uint16_t(knob);
    g_changed[p] = true;
    // Parameter 2 drags parameter 3 along, as a slot swap would.
    if (p == 2) {
        // The partner gets the mirrored value, so setting 2 to 65535 puts 3 at 0. The log names
        // parameter 2 alone, and the change to 3 shows just in its value and its changed flag.
        g_value[3] = uint16_t(65535 - knob);
        g_changed[3] = true;
    }
    log(kSetValue, p, knob);
    return 1;
}
void sw_set_plain(int32_t p, int32_t plain) {
    if (!valid(p)) return;
    g_plain[p] = plain;
    // Parameter 420 has 25 steps, 0 to 24, one for each hundred. 1200 becomes 12 * 65535 / 24 =
    // 32767 on the knob scale.
    if (p == 420) g_value[p] = uint16_t((plain / 100) * 65535 / 24);
    log(kSetPlain, p, plain);
}
// All texts share g_text, so the pointer is good until the next call. For the default cutoff of
// 32768, 20 * 1000^0.5 gives "632 HZ".
const char* sw_text(int32_t p) {
    const double x = valid(p) ? g_value[p] / 65535.0 : 0.0;
    if (p == 0) {  // 20 Hz .. 20 kHz, exponential
        const double hz = 20.0 * std::pow(1000.0, x);
        if (hz < 1000.0)
            std::snprintf(g_text, sizeof(g_text), "%.0f HZ", hz);
        else
            std::snprintf(g_text, sizeof(g_text), "%.2f KHZ", hz / 1000.0);
    } else if (p == 1) {
        // Adding half of 65535 rounds to the nearest of the five waves. 8191 still gives SAW, 8192
        // is the first value for SQUARE, and 65535 gives index 4.
        std::snprintf(g_text, sizeof(g_text), "%s", kWaves[(g_value[1] * 4 + 32767) / 65535]);
    } else if (p == 2 || p == 3) {
        std::snprintf(g_text, sizeof(g_text), "%.0f %%", x * 100.0);
    } else {
        g_text[0] = 0;
    }
    return g_text;
}
int32_t sw_record(int32_t p) {
    if (!valid(p)) return 0;
    g_buf[0] = uint8_t(p);
    g_buf[1] = 2;
    g_buf[2] = uint8_t(g_value[p] & 255);
    g_buf[3] = uint8_t(g_value[p] >> 8);
    return 4;
}
int32_t sw_apply(int32_t n, int32_t reset) {
    // The call is logged before the records are checked, so a refused one shows up too.
    log(kApply, n, reset);
    return decodeRecords(n, reset != 0);
}
// Just the four automatable parameters are written, 16 bytes in all. A change to another parameter
// is therefore not seen when two engines are compared by their patches.
int32_t sw_encode(void) {
    int32_t n = 0;
    for (int p = 0; p < 4; ++p) {
        g_buf[n++] = uint8_t(p);
        g_buf[n++] = 2;
        g_buf[n++] = uint8_t(g_value[p] & 255);
        g_buf[n++] = uint8_t(g_value[p] >> 8);
    }
    return n;
}
int32_t sw_decode(int32_t n) {
    log(kDecode, n);
    // Decoding resets first, so zero bytes are a valid patch and restore the defaults.
    return decodeRecords(n, true);
}
int32_t sw_changed(int32_t p) { return valid(p) && g_changed[p]; }
// A number outside the range, such as -1, clears every flag at once.
void sw_clear_changed(int32_t p) {
    if (valid(p))
        g_changed[p] = false;
    else
        std::memset(g_changed, 0, sizeof(g_changed));
}
uint32_t sw_layout_hash(void) { return 0x12345678u; }
void sw_live(void) {}
int32_t sw_live_fx(int32_t i) { return i == 18 ? 77 : 0; }
int32_t sw_live_chaos(int32_t) { return 0; }
int32_t sw_live_voice_step(void) { return 3; }
int32_t sw_live_pos(int32_t) { return 0; }
int32_t sw_live_env(int32_t) { return 0; }
int32_t sw_live_env_level(int32_t) { return 0; }
uint32_t sw_live_lfo(int32_t) { return 0; }
uint32_t sw_gated(int32_t) { return 0; }
int32_t sw_mod(int32_t p) { return p == 2; }
const int32_t* sw_mod_values(void) { return g_modValues; }
// A held note is a voice here, with no release phase, so the count falls at once with the note-off
// or the panic.
int32_t sw_voices(void) {
    int32_t n = 0;
    for (bool h : g_held) n += h;
    return n;
}
void sw_transport(int32_t play) { log(kTransport, play); }
void sw_panic(void) {
    std::memset(g_held, 0, sizeof(g_held));
    log(kPanic);
}
// Each held note adds 0.25 of DC to both channels.
const float* sw_render(int32_t frames) {
    // g_block holds 256 floats, which is 128 stereo frames. A caller that needs more has to ask
    // again.
    if (frames > 128) frames = 128;
    if (frames < 0) frames = 0;
    const float level = 0.25f * float(sw_voices());
    for (int32_t i = 0; i < 2 * frames; ++i) g_block[i] = level;
    // The count moves on after the block is made, so an event sent before the first render is
    // stamped 0, and one sent after a full render is stamped 128.
    g_frames += frames;
    return g_block;
}
int32_t sw_midimap_learnable(int32_t cc) { return cc >= 2 && cc < 128; }
int32_t sw_midimap_assign(int32_t cc, int32_t p) {
    log(kMapAssign, cc, p);
    // Assigning replaces the whole map with this one entry and does not add to it.
    g_map[0] = 1;
    g_map[1] = uint8_t(cc);
    g_map[2] = uint8_t(p & 255);
    g_map[3] = uint8_t(p >> 8);
    g_mapBytes = 4;
    return 1;
}
void sw_midimap_reset(void) {}
int32_t sw_midimap_encode(uint8_t* out, int32_t size) {
    if (g_map[0] != 1) return 0;
    int32_t n = g_mapBytes < size ? g_mapBytes : size;
    std::memcpy(out, g_map, size_t(n));
    return n;
}
int32_t sw_midimap_decode(const uint8_t* bytes, int32_t n) {
    // Logged before the checks, so refused maps are recorded as well. The second value is the
    // first entry's controller, or -1 when the map is too short to have one.
    log(kMapDecode, n, n > 1 ? bytes[1] : -1);
    // The length must be one format byte plus whole entries: 1, 4 and 7 pass, 5 does not. The
    // upper limit of 385 keeps the copy inside g_map.
    if (n < 1 || n > 385 || bytes[0] != 1 || (n - 1) % 3 != 0) return -1;
    std::memcpy(g_map, bytes, size_t(n));
    g_mapBytes = n;
    return 0;
}
void sp_note_on(int32_t note, int32_t velocity) {
    if (note >= 0 && note < 128) g_held[note] = true;
    log(kNoteOn, note, velocity);
}
void sp_note_off(int32_t note) {
    if (note >= 0 && note < 128) g_held[note] = false;
    log(kNoteOff, note);
}
void sp_controller(int32_t which, int32_t value14) { log(kController, which, value14); }
// Controller 74 moves parameter 3 (RES).
int32_t sp_cc(int32_t cc, int32_t value) {
    log(kCc, cc, value);
    if (cc != 74) return 0;
    // 516 spreads the 7-bit value over the knob scale: 127 * 516 = 65532, which still fits in 16
    // bits. The result 1 tells the caller that a parameter moved, and sp_cc_last then says which.
    g_value[3] = uint16_t(value * 516);
    g_changed[3] = true;
    g_lastCc = 3;
    return 1;
}
int32_t sp_cc_last(void) { return g_lastCc; }
void sp_reset_controllers(void) { log(kResetControllers); }
#ifndef RECORDING_ENGINE_WITHOUT_SP_POLL
int32_t sp_poll(void) {
    log(kPoll);
    return 1;
}
#endif
