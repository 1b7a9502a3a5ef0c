// The text a parameter's value shows, with its unit.
#include "param_text.h"

#include "edit_state.h"
#include "fixed.h"
#include "param_desc.h"
#include "param_table.h"
#include "param_value.h"
#include "text_writer.h"
#include "wavetable/table_catalog.h"

namespace {

// Turns a parameter's current value into display text. param_text gathers the descriptor, the knob
// value and the stored field into a Value, and write_text picks the formatter by the descriptor's
// format. Formatters for continuous controls mostly work from the knob value, those for integers,
// choices and tables from the field. The arithmetic is all integer: curves run in Q16, Q24 or Q30
// and end as whole numbers, tenths or hundredths for the TextWriter.
char g_text[TEXT_BYTES];

constexpr int64_t kLog2TenthsDb = 55732898;  // Q24 log2 units per tenth of a dB at 40 log10
constexpr int64_t kLog2Unity = int64_t(1) << 28;  // log2_q24(65536)

// Keeps p beside the descriptor because some texts depend on other patch bytes, such as a rate's
// BPM switch, which are looked up by parameter number.
struct Value {
    int32_t p;
    ParamDesc d;
    int32_t v;  // knob value
    int32_t f;  // field or global value
};

// The fifth power of a knob on its plain Q30 stretch (no rounding terms), Q30.
int64_t fifth_power_q30(int32_t knob) {
    // Puts the knob just under 1.0 in Q30, so the products below stay under 2^60. Knob 32768 is
    // 0.5 and returns 2^25, which is 1/32.
    int64_t k = int64_t(knob) * 16384;
    int64_t k2 = k * k >> 30;
    int64_t k4 = k2 * k2 >> 30;
    return k4 * k >> 30;
}

// Square of a Q16 fraction, again in Q16: 32768 gives 16384, a quarter.
int64_t squared16(int32_t v) { return int64_t(v) * v >> 16; }

// M log10(x / 65536) in tenths of a dB, rounded half away from zero.
int64_t db10(uint32_t x, int64_t m) {
    // x must not be 0, which has no logarithm. Division truncates toward zero, so the half divisor
    // 27866449 takes the sign of the product. For x = 131072 and m = 20 the quotient is 60, or 6.0
    // dB.
    int64_t product = (int64_t(log2_q24(x)) - kLog2Unity) * m * 10;
    return (product + (product >= 0 ? 27866449 : -27866449)) / kLog2TenthsDb;
}

void signed_tenths(TextWriter& w, int64_t t, bool plus) {
    if (t < 0) w.text("-");
    else if (plus && t > 0) w.text("+");
    w.tenths(t < 0 ? -t : t);
}

// The added 32767 rounds to the nearest percent: 32768 gives 50%.
void percent(TextWriter& w, int32_t v) { w.integer((int64_t(v) * 100 + 32767) / 65535).text("%"); }

void division(TextWriter& w, int64_t index) {
    const NameList& names = name_list(NL_DIVISIONS);
    w.text(index >= 0 && index < names.size ? names.names[index] : "");
}

void seconds_or_ms(TextWriter& w, int64_t us) {
    if (us < 1000000) w.integer((us + 500) / 1000).text(" ms");
    else w.hundredths((us + 5000) / 10000).text(" s");
}

void envelope_time(TextWriter& w, int32_t v) {
    // Full scale is just under 32 s, in microseconds. Knob 32768 gives 1/32 of that, exactly
    // 1000000, shown as 1.00 s.
    int64_t us = fifth_power_q30(v) * 32000000 >> 30;
    if (us < 10000) w.tenths((us + 50) / 100).text(" ms");
    else if (us < 10000000) seconds_or_ms(w, us);
    else w.tenths((us + 50000) / 100000).text(" s");
}

// 440 Hz x 2^((note - 69) / 12) for a 24-bit position, note = S / 2^24 x 128 x x / 2^24.
void pitch_frequency(TextWriter& w, int64_t x, int64_t s) {
    if (x < 0) x = 0;
    if (x > 16777216) x = 16777216;
    // A semitone is 131072 units here, so 9043968 is note 69 and t is the distance from 440 Hz.
    int64_t t = (x * s >> 24) - 9043968;
    // The factor is 128/12 in Q32, turning semitone units into Q24 octaves.
    int64_t y = t * 45812984448ll >> 32;
    // h is in tenths of a hertz: t = 0 gives 65536 x 4400 >> 16 = 4400, shown as 440 Hz. The
    // branches below drop digits as the frequency grows.
    int64_t h = (int64_t(exp2_q24(int32_t(y), 16)) * 4400 + 32768) >> 16;
    if (h < 1000) w.tenths(h).text(" Hz");
    else if (h < 10000) w.integer((h + 5) / 10).text(" Hz");
    else if (h < 100000) w.hundredths((h + 50) / 100).text(" kHz");
    else w.tenths((h + 500) / 1000).text(" kHz");
}

void hz_or_khz(TextWriter& w, int64_t h) {
    if (h < 1000) w.integer(h).text(" Hz");
    else w.tenths((h + 50) / 100).text(" kHz");
}

// base x range^u as an exponential knob: e = 2^(K v / 2^16 / 2^24 + 16).
int64_t knob_exp(int32_t v, int64_t k) { return exp2_q24(int32_t(k * v >> 16), 16); }

void chorus_rate(TextWriter& w, int32_t v) {
    // Fourth-power curve up to 20.00 Hz, giving fine steps at slow rates: knob 32768 becomes 4096
    // in Q16 and reads 1.25 Hz.
    int64_t x2 = squared16(v);
    int64_t x4 = x2 * x2 >> 16;
    w.hundredths((x4 * 2000 + 32768) >> 16).text(" Hz");
}

void lfo_rate(TextWriter& w, const Value& x) {
    if (rate_synced(x.p)) return division(w, rate_step(x.p));
    // Works from the field rather than the knob value. The fourth power is scaled so that 1.0 in
    // Q30 reads 100.00 Hz.
    int64_t q = expand_q30(uint32_t(x.f));
    int64_t q2 = q * q >> 30;
    int64_t q4 = q2 * q2 >> 30;
    w.hundredths((q4 * 10000 + (int64_t(1) << 29)) >> 30).text(" Hz");
}

void chaos_rate(TextWriter& w, const Value& x) {
    if (rate_synced(x.p)) return division(w, rate_step(x.p));
    int64_t f = x.f;
    // The shifts are spread over the steps to keep f^5 x 1000 within 64 bits. c is the rate in Q16
    // Hz, with full scale near 1000 Hz; f = 32768 gives 31.25 Hz.
    int64_t a = (f * f) >> 8;
    int64_t c = ((((a * a) >> 16) * f * 1000) + (int64_t(1) << 31)) >> 32;
    int64_t h = (c * 100 + 32768) >> 16;
    if (h < 10000) w.hundredths(h).text(" Hz");
    else w.integer((h + 50) / 100).text(" Hz");
}

void delay_time(TextWriter& w, const Value& x) {
    bool linked = patch_byte(param_offset(DELAY_LINK)) != 0;
    if (x.p == DELAY_TIME_R && linked) return (void)w.text("LINKED");
    // Delay steps run backwards through the shared division list: step 0 reads entry 35 and step
    // 17 entry 18.
    if (rate_synced(x.p)) return division(w, 35 - rate_step(x.p));  // delay times run 1/64 t .. 1/2
    int64_t x2 = squared16(x.v);
    int64_t x4 = x2 * x2 >> 16;
    w.integer((x4 * 500 + 32768) >> 16).text(" ms");
}

void frame(TextWriter& w, const Value& x) {
    int32_t table = field_get(param_desc_fixed(x.p == A_POS ? A_TABLE : B_TABLE));
    int32_t frames = is_user_table(table) ? user_table_frames(table) : table_builtin_frames(table);
    // A table reporting no frames counts as one, otherwise the formula below could show frame 0 or
    // less.
    if (frames == 0) frames = 1;
    // Maps the knob to 1..frames: with 64 frames, 0 shows 1, 32768 shows 33 and 65535 shows 64.
    w.integer((int64_t(frames - 1) * x.v + 32767) / 65535 + 1);
}

void stored_name(TextWriter& w, int32_t name_param) {
    const uint8_t* b = edit().image + param_offset(name_param);
    // The sixth byte stays 0, so a name filling all five characters is still terminated.
    char name[6] = {};
    for (int32_t i = 0; i < 5 && b[i]; ++i) name[i] = char(b[i]);
    w.text(name);
}

// Tries names in order: built-in table, the oscillator's own table, the catalogue's user table
// name, the name saved in the patch, and last the bare number. The saved name, kept by
// sync_table_name, still identifies a table the catalogue cannot name.
void table(TextWriter& w, const Value& x) {
    int32_t t = x.f;
    int32_t osc = x.d.min;
    if (t < FIRST_USER_TABLE) return (void)w.text(table_builtin_name(t));
    if (t == FIRST_OWN_TABLE + osc) return (void)w.text("ADDITIVE");
    const char* name = is_user_table(t) ? user_table_name(t) : "";
    if (name[0]) return (void)w.text(name);
    int32_t name_param = osc == 0 ? A_TABLE_NAME : B_TABLE_NAME;
    if (patch_byte(param_offset(name_param)) != 0) return stored_name(w, name_param);
    w.integer(t);
}

void name_or_shape(TextWriter& w, const Value& x) {
    if (x.d.kind == K_DRAWN) w.text(patch_byte(x.d.offset) > 1 ? "DRAWN" : "POINTS");
    else stored_name(w, x.p);
}

void choice(TextWriter& w, const Value& x, int32_t steps) {
    const NameList& names = name_list(x.d.names);
    // A field beyond the current choices shows the first one, matching the 0 that param_value
    // returns for such a list field.
    int32_t i = x.f >= 0 && x.f < steps ? x.f : 0;
    w.text(i < names.size ? names.names[i] : "");
}

void level(TextWriter& w, int32_t v) {
    if (v == 0) return (void)w.text("-inf dB");
    // 40 log10 of the knob plus 12.0 dB, in tenths: 32768 lies 12.0 dB below full scale and so
    // reads 0.0 dB. Zero was answered above because it has no logarithm.
    signed_tenths(w, (int64_t(log2_q24(uint32_t(v))) - kLog2Unity) * 400 / kLog2TenthsDb + 120, true);
    w.text(" dB");
}

void sustain_level(TextWriter& w, int32_t f) {
    if (f == 0) return (void)w.text("-inf dB");
    // The constant is 400 x kLog2Unity plus half of kLog2TenthsDb. Up to full scale the numerator
    // is negative, so truncation then rounds to nearest: 32768 gives -12.0 dB.
    signed_tenths(w, (int64_t(log2_q24(uint32_t(f))) * 400 - 107402048849ll) / kLog2TenthsDb, false);
    w.text(" dB");
}

void gain24(TextWriter& w, int32_t v) {
    int64_t x = int64_t(v - 32768) * 240;
    // A right shift rounds negatives down, so 32767 is added first to cut both signs toward zero.
    // The ends read -24.0 and +23.9 dB.
    signed_tenths(w, (x < 0 ? x + 32767 : x) >> 15, true);
    w.text(" dB");
}

void threshold(TextWriter& w, int32_t v) {
    if (patch_byte(param_offset(COMP_OTT)) != 0) return percent(w, v);
    // The curve falls as the knob rises: 32767 leaves 32768, which reads -18.1 dB. At 65535
    // nothing is left to take a logarithm of, so the floor of -120.0 dB is set directly.
    int64_t t = v < 65535 ? db10(uint32_t(65535 - v), 60) : -1200;
    if (t < -1200) t = -1200;
    signed_tenths(w, t, false);
    w.text(" dB");
}

void width(TextWriter& w, int32_t v) {
    // Centred on 32768; dividing by 32767 makes the ends exactly -100% and +100%.
    int64_t n = int64_t(v - 32768) * 100 / 32767;
    if (n > 0) w.text("+");
    w.integer(n).text("%");
}

void signed_percent(TextWriter& w, int32_t f) {
    int64_t n = f >= 0 ? (int64_t(f) * 100 + 16383) / 32767 : (int64_t(f) * 100 - 16383) / 32767;
    if (n > 0) w.text("+");
    w.integer(n).text("%");
}

void pan(TextWriter& w, int32_t v) {
    int64_t scaled = int64_t(v - 32768) * 100;
    // Each side runs to 50. The magnitude is rounded before the sign returns, so equal distances
    // from the centre read alike, and anything rounding to 0 reads C.
    int64_t n = scaled >= 0 ? (scaled + 32768) / 65536 : -((-scaled + 32768) / 65536);
    if (n == 0) return (void)w.text("C");
    w.integer(n < 0 ? -n : n).text(n > 0 ? " R" : " L");
}

void voice_tune(TextWriter& w, int32_t c) {
    int64_t a = c < 0 ? -c : c;
    // A cube gives fine tuning near 0: c = 10 passes 10 to the writer and c = 100 passes 10000.
    // The sign is written separately.
    w.text(c < 0 ? "-" : c > 0 ? "+" : "").short_decimal(a * a * a / 100).text(" ct");
}

void voice_pan(TextWriter& w, int32_t c) {
    if (c == 0) return (void)w.text("C");
    // Squaring loses the sign, so the side letter comes from c itself.
    w.short_decimal(int64_t(c) * c / 2).text(c < 0 ? " L" : " R");
}

// Square curve with 10000 at full knob; 32768 gives 2500.
int64_t random_square(int32_t v) { return (int64_t(v) * 10000 / 65535) * v / 65535; }

void random_volume(TextWriter& w, int32_t v) {
    int64_t x = (int64_t(v) * 2400 / 65535) * v / 65535;
    // The sign is written only for a nonzero result, so zero does not read as negative.
    if (x != 0) w.text("-");
    w.short_decimal(x).text(" dB");
}

void ratio(TextWriter& w, int32_t v) {
    if (v >= 64302) return (void)w.text("LIMIT");
    // The ratio is 65536 / (65536 - v), in tenths and rounded: 32768 gives 2.0:1. From 64302,
    // where it would be about 53:1, the text is LIMIT.
    int64_t r = ((65536 - v) / 2 + 655360) / (65536 - v);
    w.tenths(r).text(":1");
}

void glide(TextWriter& w, int32_t v) {
    if (v == 0) return (void)w.text("OFF");
    // Full scale is just under 8 s; knob 32768 gives 250 ms.
    seconds_or_ms(w, fifth_power_q30(v) * 8000000 >> 30);
}

void dynamics_time(TextWriter& w, int32_t v) {
    // i + 1 is the time in tenths of a millisecond, so the range runs from 0.1 ms to 1000 ms and
    // never shows 0.
    int64_t i = (squared16(v) * 9999 + 32768) >> 16;
    if (i + 1 < 1000) w.tenths(i + 1).text(" ms");
    else w.integer((i + 6) / 10).text(" ms");
}

void predelay(TextWriter& w, int32_t v) {
    // Tenths of a millisecond on a square curve up to 250 ms; knob 32768 reads 62.5 ms.
    int64_t t = (squared16(v) * 2500 + 32768) >> 16;
    if (t < 1000) w.tenths(t).text(" ms");
    else w.integer((t + 5) / 10).text(" ms");
}

void setting_text(TextWriter& w, const Value& x) {
    int32_t s = x.f;
    switch (x.d.format) {
        case F_MIDI_CHANNEL:
            if (s == 0) w.text("OMNI");
            else if (s == MIDI_CH_MPE) w.text("MPE");
            else w.integer(s);
            return;
        case F_KEY_LIGHT:
            if (s >= 1 && s <= 5) w.text("PNO").integer(s);
            else if (s >= 6 && s <= 10) w.text("ALL").integer(s - 5);
            else w.text("OFF");
            return;
        case F_BEND_RANGE: {
            static const int8_t kSemitones[5] = {0, 2, 7, 12, 24};
            if (s >= 1 && s <= 4) w.integer(kSemitones[s]).text(" st");
            else w.text("OFF");
            return;
        }
        default: choice(w, x, x.d.max);
    }
}

void write_text(TextWriter& w, const Value& x) {
    int32_t v = x.v;
    switch (x.d.format) {
        case F_PERCENT: case F_STEREO_PERCENT: return percent(w, v);
        case F_SIGNED_PERCENT: return signed_percent(w, x.f);
        case F_FRAME: return frame(w, x);
        case F_ENV_TIME: return envelope_time(w, v);
        case F_SUSTAIN: return sustain_level(w, x.f);
        case F_SKEW:
            if (v == 0) w.text("SAW DOWN");
            else if (v == 65535) w.text("SAW UP");
            else if (v == 32768) w.text("TRIANGLE");
            else percent(w, v);
            return;
        case F_DEGREES: w.integer((int64_t(v) * 360 + 32767) / 65535).text(" deg"); return;
        case F_WIDTH: case F_CURVE: return width(w, v);
        case F_INTEGER: w.integer(x.f); return;
        case F_SIGNED_INTEGER: w.text(x.f > 0 ? "+" : "").integer(x.f); return;
        case F_CENTS: w.text(x.f > 0 ? "+" : "").integer(x.f).text(" ct"); return;
        case F_SEMITONES: w.integer(x.f).text(" st"); return;
        case F_CUTOFF:
            // A K_CUTOFF field already has 24 bits, while other kinds are widened first. The scale
            // 17930650 spans about 136.8 notes, from 8.2 Hz to 22.1 kHz; the 16777216 below spans
            // 128 notes, up to about 13.3 kHz.
            return pitch_frequency(w, x.d.kind == K_CUTOFF ? x.f : int64_t(expand_24(uint32_t(x.f))), 17930650);
        case F_DIST_FREQ: return pitch_frequency(w, expand_24(uint32_t(x.f)), 16777216);
        case F_FAT_FREQ: return pitch_frequency(w, expand_24(uint32_t(v)), 16777216);
        case F_CHOICE: return choice(w, x, param_steps(x.p));
        case F_TABLE: return table(w, x);
        case F_NAME_OR_SHAPE: return name_or_shape(w, x);
        case F_LFO_RATE: return lfo_rate(w, x);
        case F_BPM: w.integer(x.f).text(" BPM"); return;
        case F_FEEDBACK: w.integer((int64_t(v) * 95 + 32767) / 65535).text("%"); return;
        case F_CHORUS_RATE: return chorus_rate(w, v);
        case F_CHORUS_DELAY: w.tenths((squared16(v) * 200 + 32768) >> 16).text(" ms"); return;
        case F_CHORUS_DEPTH: w.tenths((squared16(v) * 260 + 32768) >> 16).text(" ms"); return;
        // Exponential from 50 Hz to about 15 kHz.
        case F_CHORUS_FILTER: return hz_or_khz(w, (knob_exp(v, 138060736) * 50 + 32768) >> 16);
        // Exponential from 40 Hz to about 18 kHz.
        case F_DELAY_FILTER: return hz_or_khz(w, (knob_exp(v, 147920478) * 40 + 32768) >> 16);
        case F_DELAY_TIME: return delay_time(w, x);
        case F_DYN_TIME: return dynamics_time(w, v);
        case F_LEVEL: return level(w, v);
        case F_GLIDE: return glide(w, v);
        case F_GATE: {
            // The gate runs to 200%, but the text stops at 1% at the bottom.
            int64_t g = (int64_t(v) * 200 + 32767) / 65535;
            w.integer(g < 1 ? 1 : g).text("%");
            return;
        }
        case F_CLICK: {
            static const char* const kClick[3] = {"OFF", "ON", "REC"};
            w.text(x.f >= 0 && x.f <= 2 ? kClick[x.f] : kClick[0]);
            return;
        }
        case F_MIDI_CHANNEL: case F_SETTING_CHOICE: case F_KEY_LIGHT: case F_BEND_RANGE:
            return setting_text(w, x);
        case F_GAIN24: return gain24(w, v);
        case F_VOICE_TUNE: return voice_tune(w, x.f);
        case F_VOICE_PAN: return voice_pan(w, x.f);
        case F_RAND_CUTOFF: case F_RAND_PAN: w.short_decimal(random_square(v)).text("%"); return;
        case F_RAND_TUNE: w.short_decimal(random_square(v) * v / 65535).text(" ct"); return;
        case F_RAND_VOLUME: return random_volume(w, v);
        case F_MOD_RATE:
            if (rate_synced(x.p)) return division(w, rate_step(x.p));
            return chorus_rate(w, v);
        // Exponential from 20 Hz to about 18 kHz.
        case F_PHASER_FREQ: return hz_or_khz(w, ((knob_exp(v, 164647927) * 2000) / 100 + 32768) >> 16);
        // Exponential from 21.53 Hz to about 20 kHz.
        case F_EQ_FREQ: return hz_or_khz(w, ((knob_exp(v, 165410288) * 2153) / 100 + 32768) >> 16);
        case F_RATIO: return ratio(w, v);
        case F_MAKEUP:
            // The gain factor grows from 1 to almost 32 with the knob's square, so the text runs
            // from +0.0 to +30.1 dB and the logarithm's input is never 0.
            w.text("+").tenths(db10(uint32_t(squared16(v) * 31 + 65536), 20)).text(" dB");
            return;
        case F_THRESHOLD: return threshold(w, v);
        case F_POINT_X:
            if (v == 0) w.text("OFF");
            else percent(w, v);
            return;
        case F_CHAOS_RATE: return chaos_rate(w, x);
        case F_PREDELAY: return predelay(w, v);
        case F_PAN: return pan(w, v);
        case F_PHASE:
            // The top knob value is a separate choice; the one below it still reads 359 deg.
            if (v == 65535) w.text("MEM");
            else w.integer(int64_t(v) * 360 >> 16).text(" deg");
            return;
        default: return;
    }
}

int32_t current_field(const ParamDesc& d, int32_t p) {
    // Globals come back times 100. Fields over four bytes hold arrays rather than one number, so
    // they give 0.
    if (kind_is_global(d.kind)) return global_plain(p) / 100;
    return d.size <= 4 ? field_get(d) : 0;
}

}  // namespace

const char* param_text(int32_t p) {
    TextWriter w(g_text, TEXT_BYTES);
    if (!param_valid(p)) return g_text;
    ParamDesc d = param_desc(p);
    write_text(w, Value{p, d, param_value(p), current_field(d, p)});
    return g_text;
}
