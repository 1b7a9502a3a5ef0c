// Per-sub-block render of a voice's oscillators, sub and noise into the filter and dry buses.
#include "osc/WarpOscillator.h"

#include "bytes.h"
#include "fixed.h"
#include "osc/osc_fields.h"
#include "osc/read_cache.h"
#include "osc/table_read.h"
#include "osc/warp.h"

static_assert(SUB_BLOCK <= SUB_BLOCK, "a sub-block's reads fit the block readers");

namespace {

int32_t g_pitch_base_q24 = 0;  // log2(440 Hz / sample rate), Q24 octaves
bool g_ready = false;

constexpr int32_t RATE_MEMO_BITS = 7;
int32_t g_rate_key[1 << RATE_MEMO_BITS];
uint32_t g_rate[1 << RATE_MEMO_BITS];

constexpr int32_t NOTE_69_Q24 = 69 * ONE_Q24;
constexpr int32_t NYQUIST_OCT_Q24 = -ONE_Q24;  // rates stop one octave below the sample rate

// Phase increment for a pitch (Q24 semitones relative to note 69) plus a modulation in Q24
// octaves, limited to half the sample rate.
uint32_t pitch_rate(int64_t semis_from_69_q24, int32_t mod_oct_q24) {
    int64_t x = ((semis_from_69_q24 * 0x15555555) >> 32) + g_pitch_base_q24 + mod_oct_q24;
    if (x > NYQUIST_OCT_Q24) x = NYQUIST_OCT_Q24;
    if (x < -40 * ONE_Q24) x = -40 * ONE_Q24;
    // exp2 is most of a sub-block's set-up and its arguments repeat from one sub-block to the
    // next (held notes, their unison voices, the sub): a direct-mapped memo of its results. Keys
    // are the limited exponents, all negative, so 0 marks an empty entry.
    const int32_t key = int32_t(x);
    const uint32_t slot = (uint32_t(key) * 0x9e3779b1u) >> (32 - RATE_MEMO_BITS);
    if (g_rate_key[slot] != key) {
        g_rate_key[slot] = key;
        g_rate[slot] = 2 * exp2_q24(key + 31 * ONE_Q24, 0);
    }
    return g_rate[slot];
}

bool is_sync(int32_t mode) { return mode == WARP_SYNC || mode == WARP_SYNC_WIN || mode == WARP_SYNC_HALF_WIN; }

// How a sub-block moves from the last one's values to its own: sample n has come w_q16[n] of
// the way (65536 at the last sample). Gains per unison voice, WT POS per oscillator, the sub and
// noise levels.
struct OscRamps {
    int32_t w_q16[SUB_BLOCK];
    bool gains[2];
    int32_t from_l[2][UNISON_MAX], from_r[2][UNISON_MAX];
    FrameGlide glide[2];
    int32_t sub_from_q15, noise_from_q15;
};

void ramp_weights(int32_t frames, int32_t* w_q16) {
    for (int32_t n = 0; n < frames; ++n) w_q16[n] = ((n + 1) << 16) / frames;
}

// A value w_q16 of the way from from to to.
inline int32_t ramp_at(int32_t from, int32_t to, int32_t w_q16) {
    return from + int32_t((int64_t(to) - from) * w_q16 >> 16);
}

// The unison voices' rates, from the pitch and the detune.
void set_rates(OscBlock& b, const OscVoiceState& v, const UnisonTable& t, int32_t spread_q16, int32_t pitch_oct_q24,
               int32_t note_pitch_q24) {
    b.count = clamp_i32(t.count, 1, UNISON_MAX);
    int32_t detune[UNISON_MAX];
    const int32_t* det = t.detune_q24;
    if (spread_q16 != OSC_NOT_MODULATED) {
        unison_detunes(b.count, t.range, clamp_i32(spread_q16, 0, 65536) << 8, detune);
        det = detune;
    }
    const int64_t p = int64_t(note_pitch_q24) + v.tune_q24 + t.pitch_q24 - NOTE_69_Q24;
    b.fastest = 0;
    for (int32_t i = 0; i < b.count; ++i) {
        b.rate[i] = pitch_rate(p + det[i], pitch_oct_q24);
        if (b.rate[i] > b.fastest) b.fastest = b.rate[i];
    }
}

// The unison voices' gains, from blend, pan, fade, level and the voice's own gains.
void set_gains(OscBlock& b, int32_t o, const OscVoiceState& v, const UnisonTable& t, const OscFrameInput& in,
               bool stereo) {
    const int32_t count = clamp_i32(t.count, 1, UNISON_MAX);
    const int32_t* gl = t.gain_l_q15;
    const int32_t* gr = t.gain_r_q15;
    int32_t bl[UNISON_MAX], br[UNISON_MAX];
    if (in.blend_q16[o] != OSC_NOT_MODULATED) {
        unison_gains(t, clamp_i32(in.blend_q16[o], 0, 65536) << 8, bl, br);
        gl = bl;
        gr = br;
    }
    int32_t pl = ONE_Q24, pr = ONE_Q24;
    if (t.pan_modulated) pan_law_q24(clamp_i32(in.pan[o], 0, 65535) << 8, &pl, &pr);
    int32_t common = clamp_i32(in.fade_q15[o], 0, ONE_Q15);
    if (t.level_modulated) common = mul_shr(common, clamp_i32(in.level_q15[o], 0, ONE_Q15), 15);
    const int32_t left = mul_shr(mul_shr(common, pl, 24), v.gain_l_q24, 24);
    const int32_t right = mul_shr(mul_shr(common, pr, 24), v.gain_r_q24, 24);
    b.audible = false;
    for (int32_t i = 0; i < count; ++i) {
        b.gain_l[i] = mul_shr(gl[i], left, 15);
        b.gain_r[i] = mul_shr(gr[i], right, 15);
        b.audible = b.audible || b.gain_l[i] != 0 || (stereo && b.gain_r[i] != 0);
    }
}

// The rate the level is chosen for: the fastest rate, times the sync ratio in the sync modes (it
// moves from the ratio reached before to the amount's over the sub-block: the larger counts).
uint64_t effective_rate(OscBlock& b, int32_t o, const OscVoiceState& v, const UnisonTable& t, const OscFrameInput& in) {
    if (!is_sync(t.warp)) return b.fastest;
    const uint32_t prev_ratio = v.warp.sync_ratio_q16[o];
    b.sync_to_q16 = warp_sync_ratio_q16(in.amount[o]);
    b.sync_from_q16 = prev_ratio ? prev_ratio : b.sync_to_q16;
    return (uint64_t(b.fastest) * (b.sync_from_q16 > b.sync_to_q16 ? b.sync_from_q16 : b.sync_to_q16)) >> 16;
}

// The table read at the level for the effective rate, then the warp. An oscillator that is
// neither heard nor read by its partner gets no read (its phases still advance) and reads as
// silence. reads: this sub-block's table reads, for the read cache.
void set_read(OscBlock& b, int32_t o, const OscVoiceState& v, const UnisonTable& t, const OscFrameInput& in,
              const TableSlotView& slot, uint64_t effective, int32_t reads, bool needed) {
    b.read_set = needed;
    if (!needed) {
        b.read.f0 = nullptr;
        b.warp.mode = WARP_OFF;
        b.warp.source = WSRC_NONE;
        return;
    }
    b.effective_rate = effective;
    b.read = read_cache_find(o, slot, in.pos[o], effective, reads, &b.read_stamp);
    warp_setup(b.warp, t.warp, in.amount[o], v.warp.sync_ratio_q16[o], b.read);
}

const int32_t kSilence[SUB_BLOCK] = {};

// The per-sample source of b's warp when it is not the partner.
const int32_t* own_source(const OscBlock& b, const int32_t* sub, const int32_t* noise) {
    return b.warp.source == WSRC_SUB ? sub : b.warp.source == WSRC_NOISE ? noise : kSilence;
}

// Adds one unison voice's samples (Q15) times its gains (Q15) to the bus pair, as Q24.
void mix(const int32_t* s, int32_t gl, int32_t gr, int32_t* __restrict left, int32_t* __restrict right,
         int32_t frames) {
    const GainQ24 l(gl), r(gr);
    for (int32_t n = 0; n < frames; ++n) left[n] += l(s[n]);
    if (right)
        for (int32_t n = 0; n < frames; ++n) right[n] += r(s[n]);
}

// Adds samples s (Q15) times a gain (Q15) moving from from to to over the sub-block into out, as
// Q24 (the same values as GainQ24 where it holds).
void mix_moving(const int32_t* s, int32_t from, int32_t to, const int32_t* w_q16, int32_t* __restrict out,
                int32_t frames) {
    int32_t g[SUB_BLOCK];
    for (int32_t n = 0; n < frames; ++n) g[n] = ramp_at(from, to, w_q16[n]);
    // (s x g) >> 6 in 32 bits, split as GainQ24 splits it (a loop for vectors).
    for (int32_t n = 0; n < frames; ++n)
        out[n] += int32_t(uint32_t(s[n]) * uint32_t(g[n] >> 6) + uint32_t((s[n] * (g[n] & 63)) >> 6));
}

// Unison voice i of oscillator o (block b) into the bus pair, its gains moving when they do.
void mix_voice(const int32_t* s, const OscBlock& b, int32_t o, int32_t i, const OscRamps& ramps,
               int32_t* __restrict left, int32_t* __restrict right, int32_t frames) {
    if (!ramps.gains[o]) {
        mix(s, b.gain_l[i], b.gain_r[i], left, right, frames);
        return;
    }
    mix_moving(s, ramps.from_l[o][i], b.gain_l[i], ramps.w_q16, left, frames);
    if (right) mix_moving(s, ramps.from_r[o][i], b.gain_r[i], ramps.w_q16, right, frames);
}

// Adds unison voice i of both oscillators to the same stereo bus pair in one pass.
void mix_pair(const int32_t* sa, const int32_t* sb, const OscBlock& a, const OscBlock& b, int32_t i,
              int32_t* __restrict left, int32_t* __restrict right, int32_t frames) {
    const GainQ24 al(a.gain_l[i]), ar(a.gain_r[i]), bl(b.gain_l[i]), br(b.gain_r[i]);
    for (int32_t n = 0; n < frames; ++n) {
        left[n] += al(sa[n]) + bl(sb[n]);
        right[n] += ar(sa[n]) + br(sb[n]);
    }
}

// The unison voices of b over the sub-block, advancing their phases: voice i's samples to
// out + i out_stride, its source from src + i src_stride.
void voices_block(const OscBlock& b, uint32_t* phase, const int32_t* src, int32_t src_stride, int32_t* out,
                  int32_t out_stride, int32_t frames) {
    if (b.warp.mode == WARP_OFF) {
        for (int32_t i = 0; i < b.count; ++i) table_read_block(b.read, &phase[i], b.rate[i], out + i * out_stride, frames);
        return;
    }
    warp_block_voices(b.warp, b.read, phase, b.rate, b.count, src, src_stride, out, out_stride, frames);
}

void render_alone(const OscBlock& b, int32_t o, uint32_t* phase, const int32_t* sub, const int32_t* noise,
                  const OscRamps& ramps, int32_t frames, bool stereo, int32_t out[BUS_COUNT][SUB_BLOCK]) {
    if (!b.active) {
        for (int32_t i = 0; i < b.count; ++i) phase[i] += b.rate[i] * uint32_t(frames);
        return;
    }
    int32_t* left = out[b.bus];
    int32_t* right = stereo ? out[b.bus + 1] : nullptr;
    if (b.warp.mode == WARP_OFF && !ramps.gains[o]) {
        for (int32_t i = 0; i < b.count; ++i)
            table_read_mix_block(b.read, &phase[i], b.rate[i], b.gain_l[i], b.gain_r[i], left, right, frames);
        return;
    }
    int32_t s[UNISON_MAX][SUB_BLOCK];
    voices_block(b, phase, own_source(b, sub, noise), 0, s[0], SUB_BLOCK, frames);
    for (int32_t i = 0; i < b.count; ++i) mix_voice(s[i], b, o, i, ramps, left, right, frames);
}

// Both oscillators, a partner warp heard: B reads A's previous sample, A reads B's current one;
// unison voice i with unison voice i, a missing partner giving 0. When only one of them reads
// the other, the other's voices come first; when both do, sample by sample.
void render_crossed(const OscBlock& a, const OscBlock& b, OscVoiceState& v, const int32_t* sub, const int32_t* noise,
                    const OscRamps& ramps, int32_t frames, bool stereo, int32_t out[BUS_COUNT][SUB_BLOCK]) {
    const int32_t pairs = a.count > b.count ? a.count : b.count;
    const bool a_reads = a.warp.source == WSRC_PARTNER, b_reads = b.warp.source == WSRC_PARTNER;
    // Row i: A's last sample of the previous sub-block, then this sub-block's, so that B reads
    // them one behind. Missing voices stay silent.
    constexpr int32_t kRow = SUB_BLOCK + 1;
    int32_t behind_a[UNISON_MAX][kRow] = {}, sb[UNISON_MAX][SUB_BLOCK] = {};
    for (int32_t i = 0; i < pairs; ++i) behind_a[i][0] = v.warp.partner_a[i];
    if (a_reads && b_reads) {
        for (int32_t i = 0; i < pairs; ++i) {
            const bool has_a = i < a.count, has_b = i < b.count;
            WarpVoice va{v.phase[0][i], has_a ? a.rate[i] : 0};
            WarpVoice vb{v.phase[1][i], has_b ? b.rate[i] : 0};
            for (int32_t n = 0; n < frames; ++n) {
                if (has_b) sb[i][n] = warp_sample(b.warp, b.read, vb, n, behind_a[i][n]);
                if (has_a) behind_a[i][n + 1] = warp_sample(a.warp, a.read, va, n, sb[i][n]);
            }
            if (has_a) v.phase[0][i] = va.phase;
            if (has_b) v.phase[1][i] = vb.phase;
        }
    } else if (b_reads) {
        voices_block(a, v.phase[0], own_source(a, sub, noise), 0, &behind_a[0][1], kRow, frames);
        voices_block(b, v.phase[1], &behind_a[0][0], kRow, sb[0], SUB_BLOCK, frames);
    } else {
        voices_block(b, v.phase[1], own_source(b, sub, noise), 0, sb[0], SUB_BLOCK, frames);
        voices_block(a, v.phase[0], sb[0], SUB_BLOCK, &behind_a[0][1], kRow, frames);
    }
    for (int32_t i = 0; i < pairs; ++i) {
        const int32_t* sa = behind_a[i] + 1;
        v.warp.partner_a[i] = int16_t(clamp_i32(sa[frames - 1], -32768, 32767));
        const bool mix_a = i < a.count && a.active, mix_b = i < b.count && b.active;
        if (mix_a && mix_b && stereo && a.bus == b.bus && !ramps.gains[0] && !ramps.gains[1]) {
            mix_pair(sa, sb[i], a, b, i, out[a.bus], out[a.bus + 1], frames);
        } else {
            if (mix_a) mix_voice(sa, a, 0, i, ramps, out[a.bus], stereo ? out[a.bus + 1] : nullptr, frames);
            if (mix_b) mix_voice(sb[i], b, 1, i, ramps, out[b.bus], stereo ? out[b.bus + 1] : nullptr, frames);
        }
    }
}

// An oscillator is computed when heard or when the heard partner reads it.
bool needed(const OscBlock& b, const OscBlock& partner) {
    return b.active || (partner.active && partner.warp.source == WSRC_PARTNER);
}

// Whether a computed oscillator's warp reads source.
bool reads(const OscBlock& b, const OscBlock& partner, int32_t source) {
    return needed(b, partner) && b.warp.source == source;
}

bool same_slot(const TableSlotView& a, const TableSlotView& b) {
    return a.data == b.data && a.generation == b.generation && a.frames == b.frames && a.scale_q12 == b.scale_q12 &&
           a.edges == b.edges && a.edge_counts == b.edge_counts;
}

// The sub's phase increment at its octave and pitch modulation, limited to half a cycle.
uint32_t sub_rate(const OscVoiceState& v, const OscFrameInput& in, int32_t note_pitch_q24) {
    const int64_t sub_pitch = int64_t(note_pitch_q24) + v.tune_q24 + int64_t(clamp_i32(in.sub_oct, -4, 4)) * 12 * ONE_Q24 -
                              NOTE_69_Q24;
    const uint32_t inc = pitch_rate(sub_pitch, in.sub_pitch_oct_q24);
    return inc > 0x80000000u ? 0x80000000u : inc;
}

// What of oscillator o's set-up in m still holds for this sub-block's inputs.
struct Kept {
    bool rates, gains, read;
};

Kept kept_parts(const OscSetupMemo* m, int32_t o, const OscVoiceState& v, const UnisonTable tables[2],
                const OscFrameInput& in, const TableSlotView slots[2], int32_t note_pitch_q24, int32_t frames,
                bool stereo) {
    if (!m || !m->valid || m->unison_generation[0] != tables[0].generation ||
        m->unison_generation[1] != tables[1].generation)
        return Kept{false, false, false};
    const OscFrameInput& was = m->in;
    Kept k;
    k.rates = m->note_pitch_q24 == note_pitch_q24 && m->tune_q24 == v.tune_q24 &&
              was.pitch_oct_q24[o] == in.pitch_oct_q24[o] && was.spread_q16[o] == in.spread_q16[o];
    k.gains = m->stereo == stereo && m->gain_l_q24 == v.gain_l_q24 && m->gain_r_q24 == v.gain_r_q24 &&
              was.level_q15[o] == in.level_q15[o] && was.blend_q16[o] == in.blend_q16[o] && was.pan[o] == in.pan[o] &&
              was.fade_q15[o] == in.fade_q15[o];
    k.read = m->frames == frames && m->sync_ratio_q16[o] == v.warp.sync_ratio_q16[o] &&
             same_slot(m->slots[o], slots[o]) && was.pos[o] == in.pos[o] && was.amount[o] == in.amount[o];
    return k;
}

void memo_record(OscSetupMemo& m, const OscVoiceState& v, const UnisonTable tables[2], const OscFrameInput& in,
                 const TableSlotView slots[2], int32_t note_pitch_q24, int32_t frames, bool stereo) {
    m.valid = true;
    m.in = in;
    m.note_pitch_q24 = note_pitch_q24;
    m.frames = frames;
    m.stereo = stereo;
    m.tune_q24 = v.tune_q24;
    m.gain_l_q24 = v.gain_l_q24;
    m.gain_r_q24 = v.gain_r_q24;
    for (int32_t o = 0; o < 2; ++o) {
        m.sync_ratio_q16[o] = v.warp.sync_ratio_q16[o];
        m.unison_generation[o] = tables[o].generation;
        m.slots[o] = slots[o];
    }
}

// Oscillator o's gains moving from the last sub-block's (was_count unison voices' gains was_l,
// was_r; a voice that was not there takes its gain at once): whether they move, and whether some
// gain they move from is heard.
bool gains_from(const int32_t* was_l, const int32_t* was_r, int32_t was_count, const OscBlock& b, int32_t o,
                OscRamps& ramps) {
    bool moving = false, heard = false;
    for (int32_t i = 0; i < b.count; ++i) {
        ramps.from_l[o][i] = i < was_count ? was_l[i] : b.gain_l[i];
        ramps.from_r[o][i] = i < was_count ? was_r[i] : b.gain_r[i];
        moving = moving || ramps.from_l[o][i] != b.gain_l[i] || ramps.from_r[o][i] != b.gain_r[i];
        heard = heard || ramps.from_l[o][i] != 0 || ramps.from_r[o][i] != 0;
    }
    ramps.gains[o] = moving;
    return moving && heard;
}

// Sets oscillator o's block up, part by part as its inputs changed since the memo's sub-block.
// moving: the voice moves from the memo's values. A kept read is asked of the read cache again
// when the cache has changed it since (another voice's frame at the same level) or may now build
// its segments.
void set_up_block(OscBlock& b, int32_t o, const OscVoiceState& v, const UnisonTable tables[2], const OscFrameInput& in,
                  const TableSlotView slots[2], int32_t note_pitch_q24, int32_t frames, bool stereo,
                  const OscSetupMemo* memo, bool moving, OscRamps& ramps) {
    const Kept kept = kept_parts(memo, o, v, tables, in, slots, note_pitch_q24, frames, stereo);
    const UnisonTable& t = tables[o];
    b.read.glide = nullptr;  // a glide lasts one sub-block
    b.bus = (in.dry & (o ? OSC_DRY_B : OSC_DRY_A)) ? BUS_DRY_L : BUS_FILTER_L;
    ramps.gains[o] = false;
    bool heard_before = false;
    int32_t was_l[UNISON_MAX], was_r[UNISON_MAX];
    const int32_t was_count = moving && !kept.gains ? b.count : 0;
    for (int32_t i = 0; i < was_count; ++i) was_l[i] = b.gain_l[i], was_r[i] = b.gain_r[i];
    if (!kept.rates) set_rates(b, v, t, in.spread_q16[o], in.pitch_oct_q24[o], note_pitch_q24);
    if (!kept.gains) {
        set_gains(b, o, v, t, in, stereo);
        if (moving) heard_before = gains_from(was_l, was_r, was_count, b, o, ramps);
    }
    const bool heard = b.audible || heard_before;
    const bool needed = heard || warp_source(tables[1 - o].warp) == WSRC_PARTNER;
    const int32_t from_pos = memo ? memo->in.pos[o] : in.pos[o];
    const bool glide = moving && from_pos != in.pos[o] && b.read_set && b.read.f0 && needed &&
                       same_slot(memo->slots[o], slots[o]);
    // A pitch that moves keeps the read while its level holds.
    const uint64_t effective = effective_rate(b, o, v, t, in);
    const bool same_level = kept.rates || !b.read.f0 || table_level(effective) == b.read.level;
    if (!kept.read || b.read_set != needed || !same_level) {
        FrameGlide& g = ramps.glide[o];
        const uint32_t from_stamp = b.read_stamp;
        if (glide) g.from = b.read;
        set_read(b, o, v, t, in, slots[o], effective, b.count * frames, needed);
        if (glide && b.read.f0) {
            if (!read_cache_keeps_segments(o, g.from.level, from_stamp)) g.from.segments = nullptr;
            for (int32_t n = 0; n < frames; ++n) g.w_q16[n] = ramps.w_q16[n];
            b.read.glide = &g;
        }
    } else {
        b.effective_rate = effective;
        if (b.read.f0 && (!b.read.segments || !read_cache_unchanged(o, b.read.level, b.read_stamp)))
            b.read = read_cache_find(o, slots[o], in.pos[o], effective, b.count * frames, &b.read_stamp);
    }
    b.active = b.read.f0 && heard;
}

// The blocks of the sub-block, in memo (kept part by part) or in local, and the sub's increment
// and the noise's rate; ramps: how the sub-block moves from the memo's.
OscBlock* set_up(OscVoiceState& v, const UnisonTable tables[2], const OscFrameInput& in, const TableSlotView slots[2],
                 int32_t note_pitch_q24, int32_t frames, bool stereo, OscSetupMemo* memo, OscBlock local[2],
                 OscRamps& ramps, uint32_t* sub_inc, uint32_t* noise_rate) {
    const bool kept = memo && memo->valid;
    const bool moving = kept && v.warp.rendered;
    if (moving) ramp_weights(frames, ramps.w_q16);
    OscBlock* blocks = memo ? memo->blocks : local;
    for (int32_t o = 0; o < 2; ++o) {
        set_up_block(blocks[o], o, v, tables, in, slots, note_pitch_q24, frames, stereo, memo, moving, ramps);
    }
    const bool same_sub = kept && memo->note_pitch_q24 == note_pitch_q24 && memo->tune_q24 == v.tune_q24 &&
                          memo->in.sub_oct == in.sub_oct && memo->in.sub_pitch_oct_q24 == in.sub_pitch_oct_q24;
    *sub_inc = same_sub ? memo->sub_inc : sub_rate(v, in, note_pitch_q24);
    *noise_rate = kept && memo->in.noise_pitch == in.noise_pitch ? memo->noise_rate : noise_rate_q16(in.noise_pitch);
    if (memo) {
        memo_record(*memo, v, tables, in, slots, note_pitch_q24, frames, stereo);
        memo->sub_inc = *sub_inc;
        memo->noise_rate = *noise_rate;
    }
    return blocks;
}

}  // namespace

void osc_init() {
    g_pitch_base_q24 = pitch_base_q24();
    for (int32_t& key : g_rate_key) key = 0;
    read_cache_reset();
    g_ready = true;
}

void osc_frame_input_from_patch(OscFrameInput& in, const uint8_t* patch) {
    in = OscFrameInput{};
    for (int32_t o = 0; o < 2; ++o) {
        const int32_t at = o * OSC_B_OFFSET;
        in.pos[o] = int32_t(field_u16(patch, at + OF_POS));
        in.amount[o] = int32_t(field_u16(patch, at + OF_AMT));
        const uint32_t level = field_u16(patch, at + OF_LEVEL);
        in.level_q15[o] = int32_t((level * level + 0x8000u) >> 17);
        in.spread_q16[o] = OSC_NOT_MODULATED;
        in.blend_q16[o] = OSC_NOT_MODULATED;
        in.pan[o] = int32_t(field_u16(patch, at + OF_PAN));
        in.fade_q15[o] = ONE_Q15;
    }
    in.sub_level_q15 = int32_t(field_u16(patch, OF_SUB_LEVEL) >> 1);
    const uint32_t noise = field_u16(patch, OF_NOISE_LEVEL);
    in.noise_level_q15 = int32_t((noise * noise + 0x8000u) >> 17);
    in.noise_pitch = int32_t(field_u16(patch, OF_NOISE_PITCH));
    in.sub_shape = int32_t(field_u8(patch, OF_SUB_SHAPE));
    in.sub_oct = field_s8(patch, OF_SUB_OCT);
    in.noise_color = int32_t(field_u8(patch, OF_NOISE_COLOR));
    in.dry = uint8_t((field_u8(patch, OF_FILTER_A) ? 0 : OSC_DRY_A) | (field_u8(patch, OF_FILTER_B) ? 0 : OSC_DRY_B) |
                     (field_u8(patch, OF_FILTER_S) ? 0 : OSC_DRY_SUB) | (field_u8(patch, OF_FILTER_N) ? 0 : OSC_DRY_NOISE));
}

void osc_render(OscVoiceState& v, const UnisonTable tables[2], const OscFrameInput& in, const TableSlotView slots[2],
                int32_t note_pitch_q24, int32_t frames, bool stereo, int32_t out[BUS_COUNT][SUB_BLOCK], OscSetupMemo* memo) {
    if (frames < 1) return;
    if (frames > SUB_BLOCK) frames = SUB_BLOCK;
    if (!g_ready) osc_init();

    OscBlock local[2] = {};  // without a memo: nothing kept
    OscRamps ramps;
    uint32_t sub_inc = 0, noise_rate = 0;
    OscBlock* blocks =
        set_up(v, tables, in, slots, note_pitch_q24, frames, stereo, memo, local, ramps, &sub_inc, &noise_rate);
    const OscBlock& a = blocks[0];
    const OscBlock& b = blocks[1];

    // Sub and noise: computed when heard (or just heard before) or when a heard warp reads them.
    SubNoiseState& sn = v.warp.sub_noise;
    const int32_t sub_level = mul_shr(clamp_i32(in.sub_level_q15, 0, ONE_Q15), v.vol_q24, 24);
    const int32_t noise_level =
        mul_shr(mul_shr(clamp_i32(in.noise_level_q15, 0, ONE_Q15), 0x666666, 24), v.vol_q24, 24);
    const bool moving = memo && memo->valid && v.warp.rendered;
    const int32_t sub_from = moving ? memo->sub_level_q15 : sub_level;
    const int32_t noise_from = moving ? memo->noise_level_q15 : noise_level;
    const bool warp_sub = reads(a, b, WSRC_SUB) || reads(b, a, WSRC_SUB);
    const bool warp_noise = reads(a, b, WSRC_NOISE) || reads(b, a, WSRC_NOISE);
    int32_t sub[SUB_BLOCK], noise[SUB_BLOCK];  // written and read only when sub_noise
    const bool sub_noise = in.sub_level_q15 != 0 || in.noise_level_q15 != 0 || sub_from != 0 || noise_from != 0 ||
                           warp_sub || warp_noise;
    if (sub_noise) {
        sub_render(&sn.sub_phase, sub_inc, in.sub_shape, sub, frames);
        noise_render(sn, v.noise_seed, in.noise_color, noise_rate, noise, frames);
    } else {
        sn.sub_phase += sub_inc * uint32_t(frames);
    }

    // Oscillators.
    const bool crossed = (a.active && a.warp.source == WSRC_PARTNER) || (b.active && b.warp.source == WSRC_PARTNER);
    if (crossed) {
        render_crossed(a, b, v, sub, noise, ramps, frames, stereo, out);
    } else {
        render_alone(a, 0, v.phase[0], sub, noise, ramps, frames, stereo, out);
        render_alone(b, 1, v.phase[1], sub, noise, ramps, frames, stereo, out);
    }
    for (int32_t o = 0; o < 2; ++o) {
        OscBlock& ob = blocks[o];
        ob.read.glide = nullptr;
        const int32_t diff = int32_t(ob.sync_to_q16) - int32_t(ob.sync_from_q16);
        v.warp.sync_ratio_q16[o] = is_sync(tables[o].warp) ? ob.sync_from_q16 + uint32_t((diff * frames) >> SUB_BLOCK_SHIFT) : 0;
    }
    v.warp.rendered = true;
    if (memo) {
        memo->sub_level_q15 = sub_level;
        memo->noise_level_q15 = noise_level;
    }

    // Sub and noise into their buses (mono: both sides the same), their levels moving when they do.
    if (sub_noise) {
        const int32_t sb = (in.dry & OSC_DRY_SUB) ? BUS_DRY_L : BUS_FILTER_L;
        const int32_t nb = (in.dry & OSC_DRY_NOISE) ? BUS_DRY_L : BUS_FILTER_L;
        if (sub_from != sub_level || noise_from != noise_level) {
            for (int32_t n = 0; n < frames; ++n) {
                sub[n] *= ramp_at(sub_from, sub_level, ramps.w_q16[n]);
                noise[n] *= ramp_at(noise_from, noise_level, ramps.w_q16[n]);
            }
        } else {
            for (int32_t n = 0; n < frames; ++n) {
                sub[n] *= sub_level;
                noise[n] *= noise_level;
            }
        }
        for (int32_t n = 0; n < frames; ++n) {
            const int32_t s = sub[n] >> 6, z = noise[n] >> 6;
            out[sb][n] += s;
            out[nb][n] += z;
            if (stereo) {
                out[sb + 1][n] += s;
                out[nb + 1][n] += z;
            }
        }
    }
}

void osc_render_cycle(const TableSlotView& slot, int32_t position, int32_t warp, int32_t amount,
                      int16_t out[OSC_CYCLE]) {
    constexpr uint32_t rate = 1u << 24;  // one cycle over 256 samples
    const int32_t mode = warp > 0 && warp < WARP_MODE_COUNT ? warp : WARP_OFF;
    uint64_t effective = rate;
    if (is_sync(mode)) effective = (uint64_t(rate) * warp_sync_ratio_q16(amount)) >> 16;
    TableRead r;
    table_read_setup(r, slot, position, effective);
    WarpSetup w;
    warp_setup(w, mode, amount, 0, r);
    WarpVoice wv{0, rate};
    for (int32_t n = 0; n < OSC_CYCLE; ++n) {
        const int32_t y = r.f0 ? warp_sample(w, r, wv, SUB_BLOCK - 1, 0) : 0;
        out[n] = int16_t(clamp_i32(y, -32768, 32767));
    }
}
