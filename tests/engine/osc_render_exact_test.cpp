// osc_render against a plain per-sample reference kept here: every unison voice through the
// per-sample warped read, one sample at a time, so the block loops of the render must give the
// same integers for every configuration.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "fixed.h"
#include "osc/table_read.h"
#include "osc/warp.h"
#include "osc_test_support.h"

using namespace osc_test;

namespace {

// ---- Reference render: the straightforward form of osc_render. ----

int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Turns a distance from note 69 into a phase step per sample. 0x15555555 / 2^32 is one twelfth, so
// 12 semitones in Q24 become 0xffffff, one octave less the rounding. The sum is held between -40
// and -1 octaves, which keeps the exponent given to exp2_q24 between -9 and 30 and makes the
// narrowing to 32 bits fit.
uint32_t ref_pitch_rate(int64_t semis_from_69_q24, int32_t mod_oct_q24) {
    int64_t x = ((semis_from_69_q24 * 0x15555555) >> 32) + pitch_base_q24() + mod_oct_q24;
    if (x > -ONE_Q24) x = -ONE_Q24;
    if (x < -40 * ONE_Q24) x = -40 * ONE_Q24;
    return 2 * exp2_q24(int32_t(x) + 31 * ONE_Q24, 0);
}

// The modes whose ratio is carried from one sub-block to the next. ref_prepare uses it to size the
// table read, and ref_render to decide whether the stored ratio moves on or is reset to 0.
bool ref_is_sync(int32_t m) { return m == WARP_SYNC || m == WARP_SYNC_WIN || m == WARP_SYNC_HALF_WIN; }

// What a voice rendered through a set-up memo moves from in its next sub-block: its gains, WT
// POS and read, and the sub and noise levels of its last sub-block.
struct RefHistory {
    // False until the first ref_remember. Until then ref_render passes no history on, so the first
    // sub-block starts at its target values instead of rising from the zeros below.
    bool valid = false;
    // Unison voices the last sub-block had. A voice with an index at or past this count has no
    // earlier gain and starts at its target.
    int32_t count[2] = {};
    int32_t gl[2][UNISON_MAX] = {}, gr[2][UNISON_MAX] = {};
    int32_t pos[2] = {};
    // Whether the kept read was really needed and had a table. Without it, WT POS could glide away
    // from a read that was never used for sound.
    bool read_ok[2] = {};
    TableRead read[2] = {};
    TableSlotView slot[2] = {};
    int32_t sub_level = 0, noise_level = 0;
};

// The weight runs from 1/frames at the first sample to exactly 1.0 at the last, so the target is
// reached within the sub-block whatever its length. From 0 to 1600 over 16 frames, sample 0 gives
// 100 and sample 15 gives 1600.
int32_t ref_ramp(int32_t from, int32_t to, int n, int frames) {
    const int64_t w = (int64_t(n + 1) << 16) / frames;
    return from + int32_t(((int64_t(to) - from) * w) >> 16);
}

// Compares pointers and numbers, not the samples themselves. ref_prepare glides WT POS only
// between reads of the same slot contents; after a change the new read takes effect at once.
bool ref_same_slot(const TableSlotView& a, const TableSlotView& b) {
    return a.data == b.data && a.generation == b.generation && a.frames == b.frames && a.scale_q12 == b.scale_q12 &&
           a.edges == b.edges && a.edge_counts == b.edge_counts;
}

// One oscillator's set-up for one sub-block. read.glide may point at the glide member of the same
// object, so a copied block would still refer to the original; ref_remember clears that pointer in
// what it keeps.
struct RefBlock {
    int32_t count;
    int32_t from_l[UNISON_MAX], from_r[UNISON_MAX];  // the gains moved from, the gains themselves when none move
    FrameGlide glide;
    uint32_t rate[UNISON_MAX];
    int32_t gl[UNISON_MAX], gr[UNISON_MAX];
    TableRead read;
    WarpSetup warp;
    bool active;
    int32_t bus;
};

// Fills the block in dependent order: the rates decide the table read, the read is needed by the
// warp set-up, and the gains decide whether any of it is heard. h is null when nothing moves from
// an earlier sub-block. The voice state is only read here; ref_render writes it back at the end.
void ref_prepare(RefBlock& b, int o, const OscVoiceState& v, const UnisonTable tables[2], const OscFrameInput& in,
                 const TableSlotView& slot, int32_t pitch, int frames, bool stereo, const RefHistory* h) {
    // The table index also picks the partner: 1 - o is the other oscillator, whose warp can keep
    // this one needed while it is silent.
    const UnisonTable& t = tables[o];
    b.count = clampi(t.count, 1, UNISON_MAX);
    b.bus = (in.dry & (o ? OSC_DRY_B : OSC_DRY_A)) ? BUS_DRY_L : BUS_FILTER_L;
    int32_t det[UNISON_MAX];
    for (int i = 0; i < UNISON_MAX; ++i) det[i] = t.detune_q24[i];
    // Modulation replaces the table's detunes for this sub-block only, which is why they were
    // copied to det first. The shift by 8 takes 0..65536 to Q24, so 65536 becomes 1.0. The blend
    // further down is scaled the same way.
    if (in.spread_q16[o] != OSC_NOT_MODULATED)
        unison_detunes(b.count, t.range, clampi(in.spread_q16[o], 0, 65536) << 8, det);
    const int64_t p = int64_t(pitch) + v.tune_q24 + t.pitch_q24 - 69 * ONE_Q24;
    // All unison voices share one table read, so it is set up for the fastest of them.
    uint32_t fastest = 0;
    for (int i = 0; i < b.count; ++i) {
        b.rate[i] = ref_pitch_rate(p + det[i], in.pitch_oct_q24[o]);
        if (b.rate[i] > fastest) fastest = b.rate[i];
    }
    int32_t gl[UNISON_MAX], gr[UNISON_MAX];
    for (int i = 0; i < UNISON_MAX; ++i) gl[i] = t.gain_l_q15[i], gr[i] = t.gain_r_q15[i];
    if (in.blend_q16[o] != OSC_NOT_MODULATED) unison_gains(t, clampi(in.blend_q16[o], 0, 65536) << 8, gl, gr);
    int32_t pl = ONE_Q24, pr = ONE_Q24;
    if (t.pan_modulated) pan_law_q24(clampi(in.pan[o], 0, 65535) << 8, &pl, &pr);
    // Fade and level are Q15 with 32768 as 1.0. With full fade, level 16384, centre factors of 1.0
    // and a unison gain of 16384, the common factor is 16384 and the voice's gain ends up as 8192.
    int32_t common = clampi(in.fade_q15[o], 0, 32768);
    if (t.level_modulated) common = mul_shr(common, clampi(in.level_q15[o], 0, 32768), 15);
    const int32_t left = mul_shr(mul_shr(common, pl, 24), v.gain_l_q24, 24);
    const int32_t right = mul_shr(mul_shr(common, pr, 24), v.gain_r_q24, 24);
    bool any = false;
    for (int i = 0; i < b.count; ++i) {
        b.gl[i] = mul_shr(gl[i], left, 15);
        b.gr[i] = mul_shr(gr[i], right, 15);
        // The right gain counts only in stereo, since ref_mix writes no right bus in mono.
        any = any || b.gl[i] != 0 || (stereo && b.gr[i] != 0);
    }
    // Gains that move from heard ones keep the oscillator heard for the sub-block.
    bool moving = false, heard_before = false;
    for (int i = 0; i < b.count; ++i) {
        // Without history, or for a voice just added to the unison, the start equals the target,
        // so ref_ramp returns a constant.
        const bool had = h && i < h->count[o];
        b.from_l[i] = had ? h->gl[o][i] : b.gl[i];
        b.from_r[i] = had ? h->gr[o][i] : b.gr[i];
        moving = moving || b.from_l[i] != b.gl[i] || b.from_r[i] != b.gr[i];
        heard_before = heard_before || b.from_l[i] != 0 || b.from_r[i] != 0;
    }
    // A gain falling from 8000 to 0 has a silent target, yet its ramp must still be rendered: any
    // is false there, while moving and heard_before are both true.
    const bool heard = any || (moving && heard_before);
    uint64_t effective = fastest;
    const uint32_t prev = v.warp.sync_ratio_q16[o];
    if (ref_is_sync(t.warp)) {
        // The ratio moves during the sub-block, so the read has to suit the larger end. A step of
        // 0x01000000 with the ratio going from 0x10000 to 0x20000 counts as 0x02000000. A stored
        // ratio of 0 means there is no earlier one, and the sweep starts at its target.
        const uint32_t to = warp_sync_ratio_q16(in.amount[o]);
        const uint32_t from = prev ? prev : to;
        effective = (uint64_t(fastest) * (from > to ? from : to)) >> 16;
    }
    // A silent oscillator still has to be read when the other one's warp takes it as a source.
    const bool needed = heard || warp_source(tables[1 - o].warp) == WSRC_PARTNER;
    table_read_setup(b.read, slot, in.pos[o], effective);
    warp_setup(b.warp, t.warp, in.amount[o], prev, b.read);
    // Dropping the source keeps an unneeded oscillator from asking for sub or noise. This comes
    // after warp_setup because ref_render reads the ratio fields of the warp at its end, for
    // silent oscillators as well.
    if (!needed) b.warp.mode = WARP_OFF, b.warp.source = WSRC_NONE;
    // A glide needs a valid earlier read, a changed position, unchanged slot contents and a table
    // to read now. If one of these is missing, the new read is used from the first sample.
    if (h && needed && h->read_ok[o] && h->pos[o] != in.pos[o] && ref_same_slot(h->slot[o], slot) && b.read.f0) {
        b.glide.from = h->read[o];
        b.glide.from.segments = nullptr;  // the reference reads samples
        // The same weights as in ref_ramp, so position and gains arrive together on the last
        // sample.
        for (int n = 0; n < frames; ++n) b.glide.w_q16[n] = int32_t((int64_t(n + 1) << 16) / frames);
        b.read.glide = &b.glide;
    }
    // An empty slot leaves f0 null: the oscillator is then inactive whatever its gains are.
    b.active = b.read.f0 && heard;
}

// Keeps what the next sub-block moves from.
void ref_remember(RefHistory& h, const RefBlock bl[2], const OscFrameInput& in, const TableSlotView slots[2],
                  int32_t sub_level, int32_t noise_level, const UnisonTable tables[2]) {
    // From here on the next ref_render call takes its starting values from this history.
    h.valid = true;
    for (int o = 0; o < 2; ++o) {
        const RefBlock& b = bl[o];
        h.count[o] = b.count;
        for (int i = 0; i < b.count; ++i) h.gl[o][i] = b.gl[i], h.gr[o][i] = b.gr[i];
        h.pos[o] = in.pos[o];
        // A silent oscillator that feeds its partner was read as well, so its read is a proper
        // starting point for the next glide.
        const bool needed = b.active || warp_source(tables[1 - o].warp) == WSRC_PARTNER;
        h.read_ok[o] = needed && b.read.f0;
        h.read[o] = b.read;
        // The glide lives in ref_render's local block, so a kept pointer would dangle once that
        // call returns.
        h.read[o].glide = nullptr;
        h.slot[o] = slots[o];
    }
    h.sub_level = sub_level;
    h.noise_level = noise_level;
}

// The caller supplies the partner sample, because its timing differs: A gets B's current sample
// and B gets A's previous one. A warp with no source gets 0.
int32_t ref_source(int32_t source, int32_t partner, const int32_t* sub, const int32_t* noise, int n) {
    return source == WSRC_PARTNER ? partner : source == WSRC_SUB ? sub[n] : source == WSRC_NOISE ? noise[n] : 0;
}

// A Q15 sample times a Q15 gain is Q30, and the shift by 6 brings it to Q24: sample 16384 at gain
// 32768 adds 0x800000. The right bus of a pair directly follows its left one.
void ref_mix(int32_t s, const RefBlock& b, int i, int n, int frames, bool stereo, int32_t out[BUS_COUNT][SUB_BLOCK]) {
    out[b.bus][n] += int32_t((int64_t(s) * ref_ramp(b.from_l[i], b.gl[i], n, frames)) >> 6);
    if (stereo) out[b.bus + 1][n] += int32_t((int64_t(s) * ref_ramp(b.from_r[i], b.gr[i], n, frames)) >> 6);
}

// h: what the voice moves from (kept and updated), or null when every value takes effect at once.
void ref_render(OscVoiceState& v, const UnisonTable tables[2], const OscFrameInput& in, const TableSlotView slots[2],
                int32_t pitch, int frames, bool stereo, int32_t out[BUS_COUNT][SUB_BLOCK], RefHistory* h) {
    // A history that has not been filled yet is treated like none for reading, but is still filled
    // at the end.
    const RefHistory* from = h && h->valid ? h : nullptr;
    RefBlock bl[2];
    for (int o = 0; o < 2; ++o) ref_prepare(bl[o], o, v, tables, in, slots[o], pitch, frames, stereo, from);
    RefBlock& a = bl[0];
    RefBlock& b = bl[1];
    // Stricter than the test in ref_prepare: feeding the partner counts only if that partner is
    // itself active. Sub and noise are therefore not generated for a warp whose result nobody
    // hears.
    auto needed = [](const RefBlock& x, const RefBlock& y) {
        return x.active || (y.active && y.warp.source == WSRC_PARTNER);
    };
    auto reads = [&](const RefBlock& x, const RefBlock& y, int32_t s) { return needed(x, y) && x.warp.source == s; };

    SubNoiseState& sn = v.warp.sub_noise;
    // The sub follows the note and the voice's tune, but not an oscillator's own pitch or detune.
    // An octave setting of -2 at note 69 gives -24 semitones, a quarter of the base rate. 64-bit
    // terms keep the sum from overflowing.
    const int64_t sub_pitch = int64_t(pitch) + v.tune_q24 + int64_t(clampi(in.sub_oct, -4, 4)) * 12 * ONE_Q24 -
                              69 * ONE_Q24;
    uint32_t sub_inc = ref_pitch_rate(sub_pitch, in.sub_pitch_oct_q24);
    if (sub_inc > 0x80000000u) sub_inc = 0x80000000u;
    const int32_t sub_level = mul_shr(clampi(in.sub_level_q15, 0, 32768), v.vol_q24, 24);
    // 0x666666 in Q24 is 0.4, so a full noise level of 32768 becomes 13107 before the voice
    // volume.
    const int32_t noise_level = mul_shr(mul_shr(clampi(in.noise_level_q15, 0, 32768), 0x666666, 24), v.vol_q24, 24);
    const bool warp_sub = reads(a, b, WSRC_SUB) || reads(b, a, WSRC_SUB);
    const bool warp_noise = reads(a, b, WSRC_NOISE) || reads(b, a, WSRC_NOISE);
    int32_t sub[SUB_BLOCK] = {}, noise[SUB_BLOCK] = {};
    const int32_t sub_from = from ? from->sub_level : sub_level;
    const int32_t noise_from = from ? from->noise_level : noise_level;
    // The starting levels count too: a sub just switched off must still be rendered for the
    // sub-block in which it fades to 0.
    const bool sub_noise = in.sub_level_q15 != 0 || in.noise_level_q15 != 0 || sub_from != 0 || noise_from != 0 ||
                           warp_sub || warp_noise;
    if (sub_noise) {
        sub_render(&sn.sub_phase, sub_inc, in.sub_shape, sub, frames);
        noise_render(sn, v.noise_seed, in.noise_color, noise_rate_q16(in.noise_pitch), noise, frames);
    } else {
        // A skipped sub keeps its phase running, wrapping modulo 2^32 as if rendered. The noise
        // state stays where it is, and check_once compares both.
        sn.sub_phase += sub_inc * uint32_t(frames);
    }

    // One active oscillator reading the other is enough to make both run in step, sample by
    // sample; otherwise each can be rendered on its own.
    const bool crossed = (a.active && a.warp.source == WSRC_PARTNER) || (b.active && b.warp.source == WSRC_PARTNER);
    if (crossed) {
        // Voices pair up by index. Where the counts differ, the missing partner contributes 0 and
        // its stored phase is left alone.
        const int pairs = a.count > b.count ? a.count : b.count;
        for (int i = 0; i < pairs; ++i) {
            const bool has_a = i < a.count, has_b = i < b.count;
            WarpVoice va{v.phase[0][i], has_a ? a.rate[i] : 0};
            WarpVoice vb{v.phase[1][i], has_b ? b.rate[i] : 0};
            int32_t prev = v.warp.partner_a[i];
            for (int n = 0; n < frames; ++n) {
                // B must come first: it uses A's previous sample, and A then uses the B sample
                // just made. Swapping the two lines would move the one-sample delay to the other
                // direction.
                const int32_t sb = has_b ? warp_sample(b.warp, b.read, vb, n, ref_source(b.warp.source, prev, sub, noise, n)) : 0;
                const int32_t sa = has_a ? warp_sample(a.warp, a.read, va, n, ref_source(a.warp.source, sb, sub, noise, n)) : 0;
                // An inactive oscillator has been computed for its partner's sake and is not
                // mixed.
                if (has_a && a.active) ref_mix(sa, a, i, n, frames, stereo, out);
                if (has_b && b.active) ref_mix(sb, b, i, n, frames, stereo, out);
                prev = sa;
            }
            // A's last sample is carried to the next sub-block, where B reads it first. It is
            // limited to 16 bits only here, not between samples inside the loop.
            v.warp.partner_a[i] = int16_t(clampi(prev, -32768, 32767));
            if (has_a) v.phase[0][i] = va.phase;
            if (has_b) v.phase[1][i] = vb.phase;
        }
    } else {
        for (int o = 0; o < 2; ++o) {
            RefBlock& x = bl[o];
            for (int i = 0; i < x.count; ++i) {
                uint32_t& ph = v.phase[o][i];
                if (!x.active) {
                    // Silence does not stop the phase: it advances by the whole sub-block, so the
                    // oscillator comes back in step.
                    ph += x.rate[i] * uint32_t(frames);
                    continue;
                }
                WarpVoice wv{ph, x.rate[i]};
                for (int n = 0; n < frames; ++n) {
                    int32_t s;
                    if (x.warp.mode == WARP_OFF) {
                        s = table_read_at(x.read, wv.phase, n);
                        wv.phase += wv.rate;
                    } else {
                        // The partner value 0 is never really used: an active oscillator with a
                        // partner source would have taken the crossed branch.
                        s = warp_sample(x.warp, x.read, wv, n, ref_source(x.warp.source, 0, sub, noise, n));
                    }
                    ref_mix(s, x, i, n, frames, stereo, out);
                }
                ph = wv.phase;
            }
        }
    }
    // The ratio covers frames/16 of its way, unlike the gains, which always arrive. With a
    // difference of 0x10000 from 0x10000, a 4-frame sub-block stops at 0x14000 and the next one
    // goes on from there. Other warps store 0, so a later sync starts at its own target.
    for (int o = 0; o < 2; ++o)
        v.warp.sync_ratio_q16[o] = ref_is_sync(tables[o].warp)
                                       ? bl[o].warp.ratio_from_q16 + uint32_t((bl[o].warp.ratio_diff_q16 * frames) >> 4)
                                       : 0;
    if (sub_noise) {
        const int32_t sbus = (in.dry & OSC_DRY_SUB) ? BUS_DRY_L : BUS_FILTER_L;
        const int32_t nbus = (in.dry & OSC_DRY_NOISE) ? BUS_DRY_L : BUS_FILTER_L;
        for (int n = 0; n < frames; ++n) {
            // Sub and noise have no pan: the same value goes to both channels of their bus pair.
            const int32_t s = (sub[n] * ref_ramp(sub_from, sub_level, n, frames)) >> 6;
            const int32_t z = (noise[n] * ref_ramp(noise_from, noise_level, n, frames)) >> 6;
            out[sbus][n] += s;
            out[nbus][n] += z;
            if (stereo) {
                out[sbus + 1][n] += s;
                out[nbus + 1][n] += z;
            }
        }
    }
    // The history may change only now, after everything that moves from the previous sub-block has
    // been rendered.
    if (h) ref_remember(*h, bl, in, slots, sub_level, noise_level, tables);
}

// ---- Configurations. ----

// Two frames of different spectra, the second with two edges (a saw's jump and a step).
const Table& two_frames() {
    static const Table t = [] {
        Table x(2, [](int fr, int) { return fr == 0 ? saw(0.8) : Spectrum{{1, 0.5}, {3, 0.3, 1.0}, {7, 0.1}}; });
        x.scale = 5000;
        return x;
    }();
    return t;
}
// Edges of frames 1 and 2 coincide at 0x9000 with different heights, while the others stand alone,
// so blends meet both shared and unshared edges.
const Table& with_edges() {
    static const Table t = [] {
        Table x(3, [](int fr, int) { return fr == 1 ? saw(0.6) : sine(0.7, 0.3 * fr); });
        x.add_edge(0, 0x4000, 3000);
        x.add_edge(1, 0, -4000);
        x.add_edge(1, 0x9000, 1200);
        x.add_edge(2, 0x9000, 800);
        return x;
    }();
    return t;
}

// edit works on a fresh copy of the input for each sub-block, so its changes do not add up; it has
// to compute values from the block number. Changes made by retable to the voice stay until the end
// of the run.
struct Case {
    const char* name;
    PatchFields fields;  // set on the test patch before the note starts
    std::function<void(OscFrameInput&, int block)> edit;  // per sub-block modulation, may be empty
    bool stereo = true;
    std::function<void(Voice&, int block)> retable = nullptr;  // per sub-block slot change, may be empty
};

// Renders the case through osc_render and the reference side by side, sub-block by sub-block
// (odd lengths included), and compares every output and the voice state after each; once
// setting every sub-block up afresh, once through a set-up memo as the render loop does.
void check_once(const Case& c, double note, int blocks, bool with_memo) {
    OscSetupMemo memo{};
    Voice v;
    v.slots[0] = two_frames().view();
    v.slots[1] = with_edges().view();
    v.stereo = c.stereo;
    v.patch.set(c.fields);
    v.start();
    // Copied after the start, so both renders begin with the same phases and noise seed.
    OscVoiceState ref = v.state;
    RefHistory history;
    int64_t energy = 0;
    const int32_t pitch = int32_t(note * kQ24);
    for (int k = 0; k < blocks; ++k) {
        // Each fifth sub-block is short: k = 4 gives 5 frames, 9 gives 10, 14 gives 15 and 19
        // gives 4.
        const int frames = k % 5 == 4 ? 1 + k % 16 : 16;
        OscFrameInput in = v.input;
        if (c.edit) c.edit(in, k);
        if (c.retable) c.retable(v, k);
        int32_t got[BUS_COUNT][SUB_BLOCK] = {}, want[BUS_COUNT][SUB_BLOCK] = {};
        for (int b = 0; b < 4; ++b)
            for (int n = 0; n < SUB_BLOCK; ++n) got[b][n] = want[b][n] = 7 * b + n;  // the render adds
        osc_render(v.state, v.tables, in, v.slots, pitch, frames, c.stereo, got, with_memo ? &memo : nullptr);
        ref_render(ref, v.tables, in, v.slots, pitch, frames, c.stereo, want, with_memo ? &history : nullptr);
        // The whole array is compared, including frames past a short length, where the fill from
        // above must be untouched on both sides.
        for (int b = 0; b < 4; ++b)
            for (int n = 0; n < SUB_BLOCK; ++n) {
                ASSERT_EQ(got[b][n], want[b][n]) << c.name << " block " << k << " bus " << b << " frame " << n;
                const int64_t s = got[b][n] - (7 * b + n);
                energy += s < 0 ? -s : s;
            }
        for (int o = 0; o < 2; ++o)
            for (int i = 0; i < OSC_PHASES; ++i) ASSERT_EQ(v.state.phase[o][i], ref.phase[o][i]) << c.name;
        for (int o = 0; o < 2; ++o) ASSERT_EQ(v.state.warp.sync_ratio_q16[o], ref.warp.sync_ratio_q16[o]) << c.name;
        for (int i = 0; i < UNISON_MAX; ++i) ASSERT_EQ(v.state.warp.partner_a[i], ref.warp.partner_a[i]) << c.name;
        ASSERT_EQ(v.state.warp.sub_noise.sub_phase, ref.warp.sub_noise.sub_phase) << c.name;
        ASSERT_EQ(v.state.warp.sub_noise.noise_state, ref.warp.sub_noise.noise_state) << c.name;
        ASSERT_EQ(v.state.warp.sub_noise.noise_acc, ref.warp.sub_noise.noise_acc) << c.name;
    }
    // Two silent renders would agree as well, so a case that makes no sound fails instead of
    // passing without testing anything.
    EXPECT_GT(energy, 1000) << c.name << ": the case must make sound";
}

void check(const Case& c, double note, int blocks) {
    for (bool with_memo : {false, true}) {
        SCOPED_TRACE(with_memo ? "with memo" : "without memo");
        check_once(c, note, blocks, with_memo);
    }
}

// Representative configurations: the patch fields each one sets, the per-sub-block modulation.
std::vector<Case> cases() {
    return {
        {"no warp, one frame", {}},
        {"no warp, one frame, mono", {}, nullptr, false},
        {"two-frame blend", {{A_POS, 0x5123}}},
        {"blend with edges on B", {{A_LEVEL, 0}, {B_LEVEL, 50000}, {B_POS, 0x9876}}},
        {"unison 8 with blend, modulated", {{A_UNISON, 8}, {A_DETUNE, 30000}, {A_POS, 0x3000}, {A_WIDTH, 40000}},
         [](OscFrameInput& in, int k) {
             // Over the 40 sub-blocks all of these stay in range: spread ends at 29300, blend at
             // 24900 and the position at 0xcc00.
             in.spread_q16[0] = 2000 + 700 * k;
             in.blend_q16[0] = 60000 - 900 * k;
             in.pitch_oct_q24[0] = 9000 * k;
             in.pos[0] = 0x3000 + 0x400 * k;
         }},
        {"SYNC on A, unison 3, amount moving", {{A_WARP, WARP_SYNC}, {A_UNISON, 3}, {A_DETUNE, 20000}},
         [](OscFrameInput& in, int k) { in.amount[0] = (k * 5000) % 65536; }},
        {"patch applied again mid-note", {{A_UNISON, 4}}, nullptr, true,
         [](Voice& v, int k) {
             // A's unison table is rebuilt in place while phases, history and memo carry on, so a
             // memo must not go on using set-up values from the old table.
             if (k != 7) return;
             v.patch.set({{A_DETUNE, 50000}, {A_WIDTH, 10000}});
             unison_setup(v.tables[0], v.patch.b, 0, false, false);
         }},
        {"sub bent and moved an octave, noise pitch moving, FM (sub) on A",
         {{SUB_LEVEL, 40000}, {NOISE_LEVEL, 30000}, {A_WARP, WARP_FM_SUB}, {A_AMT, 30000}},
         [](OscFrameInput& in, int k) {
             // The divisions hold each value for several sub-blocks, so set-ups with changed and
             // with unchanged sub and noise pitch both occur. The octave goes through -1, 0 and 1,
             // seven sub-blocks each.
             in.sub_pitch_oct_q24 = (k / 3) * 700000;
             in.sub_oct = (k / 7) % 3 - 1;
             in.noise_pitch = 20000 + (k / 4) * 3000;
         }},
        // The amount steps on the short sub-blocks, so the ratio is still on its way at the next one.
        {"SYNC on A, amount stepping on short sub-blocks", {{A_WARP, WARP_SYNC}, {A_UNISON, 2}},
         [](OscFrameInput& in, int k) { in.amount[0] = ((k + 1) / 5) * 9000; }},
        {"SYNC on A and FM (A) on B, unison 8, sub and noise",
         {{A_UNISON, 8}, {B_UNISON, 8}, {A_DETUNE, 25000}, {B_DETUNE, 25000}, {B_LEVEL, 50000},
          {A_WARP, WARP_SYNC}, {A_AMT, 32768}, {B_WARP, WARP_FM_PARTNER}, {B_AMT, 32768},
          {SUB_LEVEL, 40000}, {NOISE_LEVEL, 40000}}},
        {"FM (A) on B with A silent, unequal unison",
         {{A_LEVEL, 0}, {A_UNISON, 3}, {B_UNISON, 5}, {B_LEVEL, 60000}, {B_WARP, WARP_FM_PARTNER},
          {B_AMT, 45000}}},
        {"AM (B) on A, partner read by A",
         {{A_UNISON, 4}, {B_UNISON, 2}, {B_LEVEL, 30000}, {A_WARP, WARP_AM_PARTNER}, {A_AMT, 40000}}},
        {"both read the partner",
         {{A_UNISON, 2}, {B_UNISON, 3}, {B_LEVEL, 30000}, {A_WARP, WARP_PD}, {A_AMT, 50000},
          {B_WARP, WARP_RM_PARTNER}, {B_AMT, 30000}}},
        {"sub and noise on, dry, sub and noise warps",
         {{SUB_LEVEL, 50000}, {SUB_SHAPE, SUB_SAW}, {NOISE_LEVEL, 50000}, {NOISE_COLOR, NOISE_PINK},
          {NOISE_PITCH, 20000}, {FILTER_S, 0}, {FILTER_A, 0}, {A_WARP, WARP_FM_SUB}, {A_AMT, 30000},
          {B_LEVEL, 40000}, {B_WARP, WARP_AM_NOISE}, {B_AMT, 50000}}},
        {"silent oscillators feeding nothing", {{A_LEVEL, 0}, {SUB_LEVEL, 30000}}},
        // The pitch alone moving, through the levels, under a warp that reads the table at set-up.
        {"pitch moving alone", {{A_UNISON, 4}, {A_WARP, WARP_REMAP_8SQR}, {A_AMT, 30000}, {B_LEVEL, 40000}, {B_POS, 0x7000}},
         [](OscFrameInput& in, int k) {
             // By the last of 40 sub-blocks A has risen about 3.5 octaves and B has fallen about
             // 2.1.
             in.pitch_oct_q24[0] = k * 1500000;
             in.pitch_oct_q24[1] = -k * 900000;
         }},
        // Levels in and out of silence, WT POS across frames with edges, sub and noise levels.
        {"levels, positions, sub and noise moving every sub-block",
         {{A_UNISON, 3}, {A_DETUNE, 20000}, {B_LEVEL, 40000}, {SUB_LEVEL, 30000}, {NOISE_LEVEL, 30000}},
         [](OscFrameInput& in, int k) {
             // Level A starts at 0 and wraps past full scale at k = 11, dropping to 242. Level B
             // alternates between three silent sub-blocks and three heard ones, which exercises
             // fades in and out.
             in.level_q15[0] = (k * 3001) % 32769;
             in.level_q15[1] = k % 6 < 3 ? 0 : 20000 - 400 * k;
             in.pos[0] = 0x5000 + 0x300 * k;
             in.pos[1] = (0x1800 * k) % 65536;
             in.sub_level_q15 = (k % 3) * 9000;
             in.noise_level_q15 = (k % 4) * 5000;
         },
         true,
         [](Voice& v, int k) {
             // The tables are set up again before the first render because ref_prepare applies
             // level_q15 only when the table says the level is modulated.
             if (k == 0)
                 for (int o = 0; o < 2; ++o) unison_setup(v.tables[o], v.patch.b, o, true, false);
         }},
    };
}

// Held notes keep what they read of a frame until its samples change: samples rewritten in
// place under a held note, unison 1 and 8, one frame and a blended pair.
TEST(OscRenderExact, SamplesRewrittenUnderAHeldNoteAreHeardAtOnce) {
    for (int unison : {1, 8})
        for (int pos : {0, 0x5123}) {
            // A copy, because its samples are overwritten and the shared table serves other cases.
            // check runs the case twice on this copy, so the second run starts from the samples
            // the first one left and changes them again.
            Table table = two_frames();
            Case c{"rewritten samples", {{A_UNISON, unison}, {A_POS, pos}}, nullptr, true, [&](Voice& v, int k) {
                       if (k == 9)
                           for (int8_t& x : table.data) x = int8_t(-x / 2);
                       // The view is taken again after the rewrite. The sample array has not
                       // moved, so its address alone does not reveal the change.
                       if (k == 0 || k == 9) v.slots[0] = table.view();
                   }};
            check(c, 60.0, 20);
        }
}

// Two voices on the same table at different WT POS and the same level take turns, each with its
// own set-up memo, as voices of a chord with their own position offsets do: each must keep
// reading its own frames, though they share what the oscillators keep per level.
TEST(OscRenderExact, VoicesAtDifferentPositionsTakingTurnsReadTheirOwnFrames) {
    Voice voices[2];
    OscVoiceState refs[2];
    RefHistory histories[2];
    OscSetupMemo memos[2] = {};
    for (int k = 0; k < 2; ++k) {
        Voice& v = voices[k];
        v.slots[0] = two_frames().view();
        v.patch.set(A_UNISON, 8);
        v.patch.set(A_DETUNE, 20000);
        v.start();
        refs[k] = v.state;
    }
    const int32_t pitch = int32_t(60.0 * kQ24);
    for (int block = 0; block < 12; ++block)
        for (int k = 0; k < 2; ++k) {
            Voice& v = voices[k];
            OscFrameInput in = v.input;
            // Both positions stand still, so after the first sub-block a memo has no change of its
            // own to react to, and a mix-up with the other voice's frames would show.
            in.pos[0] = k == 0 ? 0x2000 : 0xd000;
            int32_t got[BUS_COUNT][SUB_BLOCK] = {}, want[BUS_COUNT][SUB_BLOCK] = {};
            osc_render(v.state, v.tables, in, v.slots, pitch, SUB_BLOCK, true, got, &memos[k]);
            ref_render(refs[k], v.tables, in, v.slots, pitch, SUB_BLOCK, true, want, &histories[k]);
            for (int b = 0; b < 4; ++b)
                for (int n = 0; n < SUB_BLOCK; ++n)
                    ASSERT_EQ(got[b][n], want[b][n]) << "voice " << k << " block " << block << " bus " << b;
        }
}

TEST(OscRenderExact, RepresentativeConfigurationsMatchTheReference) {
    // Forty sub-blocks include eight short ones and the slowest edit's full cycle of 21.
    for (const Case& c : cases())
        for (double note : {33.3, 60.0, 96.7}) check(c, note, 40);
}

TEST(OscRenderExact, EveryWarpModeMatchesTheReference) {
    for (int mode = 0; mode < WARP_MODE_COUNT; ++mode)
        for (int unison : {1, 2, 8}) {
            // Unison counts of 1 and 8, 2 and 7, and 8 and 1 leave unpaired voices on either side.
            // B's mode is derived from A's, so each A mode meets one B mode, not all combinations.
            Case c{"warp mode",
                   {{A_WARP, mode}, {B_WARP, (mode * 7 + 3) % WARP_MODE_COUNT}, {A_UNISON, unison},
                    {B_UNISON, 9 - unison}, {A_DETUNE, 20000}, {B_DETUNE, 10000}, {B_LEVEL, 35000},
                    {A_POS, 0x4000}, {B_POS, 0xc000}, {SUB_LEVEL, 20000}, {NOISE_LEVEL, 20000}},
                   [](OscFrameInput& in, int k) {
                       // Both amounts change in every sub-block, so ratios and other warp settings
                       // are seen moving, not just at rest.
                       in.amount[0] = (9000 + 4111 * k) % 65536;
                       in.amount[1] = (30000 + 2999 * k) % 65536;
                   }};
            SCOPED_TRACE(mode);
            check(c, 57.0, 12);
        }
}

}  // namespace
