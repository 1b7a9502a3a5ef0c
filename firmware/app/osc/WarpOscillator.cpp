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

// Sets b up for one sub-block. An oscillator that is not heard and that its partner cannot read
// gets its rates only (its phases still advance) and reads as silence.
void prepare(OscBlock& b, int32_t o, const OscVoiceState& v, const UnisonTable& t, const OscFrameInput& in,
             const TableSlotView& slot, int32_t note_pitch_q24, int32_t frames, bool stereo, bool partner_may_read) {
    b.count = clamp_i32(t.count, 1, UNISON_MAX);
    b.bus = (in.dry & (o ? OSC_DRY_B : OSC_DRY_A)) ? BUS_DRY_L : BUS_FILTER_L;

    // Rates.
    int32_t detune[UNISON_MAX];
    const int32_t* det = t.detune_q24;
    if (in.spread_q16[o] != OSC_NOT_MODULATED) {
        unison_detunes(b.count, t.range, clamp_i32(in.spread_q16[o], 0, 65536) << 8, detune);
        det = detune;
    }
    const int64_t p = int64_t(note_pitch_q24) + v.tune_q24 + t.pitch_q24 - NOTE_69_Q24;
    uint32_t fastest = 0;
    for (int32_t i = 0; i < b.count; ++i) {
        b.rate[i] = pitch_rate(p + det[i], in.pitch_oct_q24[o]);
        if (b.rate[i] > fastest) fastest = b.rate[i];
    }

    // Gains.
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
    bool any = false;
    for (int32_t i = 0; i < b.count; ++i) {
        b.gain_l[i] = mul_shr(gl[i], left, 15);
        b.gain_r[i] = mul_shr(gr[i], right, 15);
        any = any || b.gain_l[i] != 0 || (stereo && b.gain_r[i] != 0);
    }

    // Level from the fastest rate (sync reads faster by its ratio), then the warp.
    const int32_t mode = t.warp;
    uint64_t effective = fastest;
    const uint32_t prev_ratio = v.warp.sync_ratio_q16[o];
    if (is_sync(mode)) {
        b.sync_to_q16 = warp_sync_ratio_q16(in.amount[o]);
        b.sync_from_q16 = prev_ratio ? prev_ratio : b.sync_to_q16;
        effective = (uint64_t(fastest) * (b.sync_from_q16 > b.sync_to_q16 ? b.sync_from_q16 : b.sync_to_q16)) >> 16;
    }
    if (!any && !partner_may_read) {
        b.read.f0 = nullptr;
        b.warp.mode = WARP_OFF;
        b.warp.source = WSRC_NONE;
        b.active = false;
        return;
    }
    b.effective_rate = effective;
    b.read = read_cache_find(o, slot, in.pos[o], effective, b.count * frames, &b.read_stamp);
    warp_setup(b.warp, mode, in.amount[o], prev_ratio, b.read);
    b.active = b.read.f0 && any;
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

void render_alone(OscBlock& b, uint32_t* phase, const int32_t* sub, const int32_t* noise, int32_t frames,
                  bool stereo, int32_t out[BUS_COUNT][SUB_BLOCK]) {
    if (!b.active) {
        for (int32_t i = 0; i < b.count; ++i) phase[i] += b.rate[i] * uint32_t(frames);
        return;
    }
    int32_t* left = out[b.bus];
    int32_t* right = stereo ? out[b.bus + 1] : nullptr;
    if (b.warp.mode == WARP_OFF) {
        for (int32_t i = 0; i < b.count; ++i)
            table_read_mix_block(b.read, &phase[i], b.rate[i], b.gain_l[i], b.gain_r[i], left, right, frames);
        return;
    }
    int32_t s[UNISON_MAX][SUB_BLOCK];
    voices_block(b, phase, own_source(b, sub, noise), 0, s[0], SUB_BLOCK, frames);
    for (int32_t i = 0; i < b.count; ++i) mix(s[i], b.gain_l[i], b.gain_r[i], left, right, frames);
}

// Both oscillators, a partner warp heard: B reads A's previous sample, A reads B's current one;
// unison voice i with unison voice i, a missing partner giving 0. When only one of them reads
// the other, the other's voices come first; when both do, sample by sample.
void render_crossed(OscBlock& a, OscBlock& b, OscVoiceState& v, const int32_t* sub, const int32_t* noise,
                    int32_t frames, bool stereo, int32_t out[BUS_COUNT][SUB_BLOCK]) {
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
        if (mix_a && mix_b && stereo && a.bus == b.bus) {
            mix_pair(sa, sb[i], a, b, i, out[a.bus], out[a.bus + 1], frames);
        } else {
            if (mix_a) mix(sa, a.gain_l[i], a.gain_r[i], out[a.bus], stereo ? out[a.bus + 1] : nullptr, frames);
            if (mix_b) mix(sb[i], b.gain_l[i], b.gain_r[i], out[b.bus], stereo ? out[b.bus + 1] : nullptr, frames);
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

// The fields of the sub-block input the oscillators' set-up reads.
bool same_osc_input(const OscFrameInput& a, const OscFrameInput& b) {
    for (int32_t o = 0; o < 2; ++o)
        if (a.pos[o] != b.pos[o] || a.amount[o] != b.amount[o] || a.pitch_oct_q24[o] != b.pitch_oct_q24[o] ||
            a.level_q15[o] != b.level_q15[o] || a.spread_q16[o] != b.spread_q16[o] || a.blend_q16[o] != b.blend_q16[o] ||
            a.pan[o] != b.pan[o] || a.fade_q15[o] != b.fade_q15[o])
            return false;
    return a.dry == b.dry && a.sub_oct == b.sub_oct && a.sub_pitch_oct_q24 == b.sub_pitch_oct_q24 &&
           a.noise_pitch == b.noise_pitch;
}

// The sub's phase increment at its octave and pitch modulation, limited to half a cycle.
uint32_t sub_rate(const OscVoiceState& v, const OscFrameInput& in, int32_t note_pitch_q24) {
    const int64_t sub_pitch = int64_t(note_pitch_q24) + v.tune_q24 + int64_t(clamp_i32(in.sub_oct, -4, 4)) * 12 * ONE_Q24 -
                              NOTE_69_Q24;
    const uint32_t inc = pitch_rate(sub_pitch, in.sub_pitch_oct_q24);
    return inc > 0x80000000u ? 0x80000000u : inc;
}

// Whether m was set up from exactly these inputs (or, storing, records them).
bool memo_holds(const OscSetupMemo& m, const OscVoiceState& v, const UnisonTable tables[2], const OscFrameInput& in,
                const TableSlotView slots[2], int32_t note_pitch_q24, int32_t frames, bool stereo) {
    return m.valid && m.note_pitch_q24 == note_pitch_q24 && m.frames == frames && m.stereo == stereo &&
           m.tune_q24 == v.tune_q24 && m.gain_l_q24 == v.gain_l_q24 && m.gain_r_q24 == v.gain_r_q24 &&
           m.sync_ratio_q16[0] == v.warp.sync_ratio_q16[0] && m.sync_ratio_q16[1] == v.warp.sync_ratio_q16[1] &&
           m.unison_generation[0] == tables[0].generation && m.unison_generation[1] == tables[1].generation &&
           same_slot(m.slots[0], slots[0]) && same_slot(m.slots[1], slots[1]) && same_osc_input(m.in, in);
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

// The blocks of the sub-block: taken from memo when it holds these inputs, else set up afresh. A
// kept read is asked of the read cache again when the cache has changed it since (another voice's
// frame at the same level) or may now build its segments.
OscBlock* set_up(OscVoiceState& v, const UnisonTable tables[2], const OscFrameInput& in, const TableSlotView slots[2],
                 int32_t note_pitch_q24, int32_t frames, bool stereo, OscSetupMemo* memo, OscBlock local[2],
                 uint32_t* sub_inc, uint32_t* noise_rate) {
    if (memo && memo_holds(*memo, v, tables, in, slots, note_pitch_q24, frames, stereo)) {
        *sub_inc = memo->sub_inc;
        *noise_rate = memo->noise_rate;
        for (int32_t o = 0; o < 2; ++o) {
            OscBlock& b = memo->blocks[o];
            if (b.read.f0 && (!b.read.segments || !read_cache_unchanged(o, b.read.level, b.read_stamp)))
                b.read = read_cache_find(o, slots[o], in.pos[o], b.effective_rate, b.count * frames, &b.read_stamp);
        }
        return memo->blocks;
    }
    OscBlock* blocks = memo ? memo->blocks : local;
    for (int32_t o = 0; o < 2; ++o)
        prepare(blocks[o], o, v, tables[o], in, slots[o], note_pitch_q24, frames, stereo,
                warp_source(tables[1 - o].warp) == WSRC_PARTNER);
    *sub_inc = sub_rate(v, in, note_pitch_q24);
    *noise_rate = noise_rate_q16(in.noise_pitch);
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

    OscBlock local[2];
    uint32_t sub_inc = 0, noise_rate = 0;
    OscBlock* blocks = set_up(v, tables, in, slots, note_pitch_q24, frames, stereo, memo, local, &sub_inc, &noise_rate);
    OscBlock& a = blocks[0];
    OscBlock& b = blocks[1];

    // Sub and noise: computed when heard or when a heard warp reads them.
    SubNoiseState& sn = v.warp.sub_noise;
    const int32_t sub_level = mul_shr(clamp_i32(in.sub_level_q15, 0, ONE_Q15), v.vol_q24, 24);
    const int32_t noise_level =
        mul_shr(mul_shr(clamp_i32(in.noise_level_q15, 0, ONE_Q15), 0x666666, 24), v.vol_q24, 24);
    const bool warp_sub = reads(a, b, WSRC_SUB) || reads(b, a, WSRC_SUB);
    const bool warp_noise = reads(a, b, WSRC_NOISE) || reads(b, a, WSRC_NOISE);
    int32_t sub[SUB_BLOCK], noise[SUB_BLOCK];  // written and read only when sub_noise
    const bool sub_noise = in.sub_level_q15 != 0 || in.noise_level_q15 != 0 || warp_sub || warp_noise;
    if (sub_noise) {
        sub_render(&sn.sub_phase, sub_inc, in.sub_shape, sub, frames);
        noise_render(sn, v.noise_seed, in.noise_color, noise_rate, noise, frames);
    } else {
        sn.sub_phase += sub_inc * uint32_t(frames);
    }

    // Oscillators.
    const bool crossed = (a.active && a.warp.source == WSRC_PARTNER) || (b.active && b.warp.source == WSRC_PARTNER);
    if (crossed) {
        render_crossed(a, b, v, sub, noise, frames, stereo, out);
    } else {
        render_alone(a, v.phase[0], sub, noise, frames, stereo, out);
        render_alone(b, v.phase[1], sub, noise, frames, stereo, out);
    }
    for (int32_t o = 0; o < 2; ++o) {
        const OscBlock& ob = blocks[o];
        const int32_t diff = int32_t(ob.sync_to_q16) - int32_t(ob.sync_from_q16);
        v.warp.sync_ratio_q16[o] = is_sync(tables[o].warp) ? ob.sync_from_q16 + uint32_t((diff * frames) >> SUB_BLOCK_SHIFT) : 0;
    }

    // Sub and noise into their buses (mono: both sides the same).
    if (sub_noise) {
        const int32_t sb = (in.dry & OSC_DRY_SUB) ? BUS_DRY_L : BUS_FILTER_L;
        const int32_t nb = (in.dry & OSC_DRY_NOISE) ? BUS_DRY_L : BUS_FILTER_L;
        for (int32_t n = 0; n < frames; ++n) {
            const int32_t s = (sub[n] * sub_level) >> 6, z = (noise[n] * noise_level) >> 6;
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
