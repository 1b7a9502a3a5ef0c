// The voice filter's driver: set-up per sub-block and channel, the family of the type, the
// level the filter runs at, the delay memory lent from the effects pool.
#include "voice_filter.h"

#include "bytes.h"
#include "fx/fx_pool.h"
#include "synth/matrix_slots.h"
#include "synth/patch_read.h"

namespace {

// Key tracking moves the cutoff by the note's distance from note 32, one semitone per semitone.
constexpr int32_t kKeytrackCentre = 32;
constexpr int32_t kCutoffPerSemitone = 0x20000;
constexpr int32_t kFilterLimit = 1 << 26;  // +-4.0: the most a filter takes

// Modulated values can leave the 16-bit range; without the clamp the cast would wrap them round to
// the other end.
uint16_t knob(int32_t v) { return uint16_t(clamp_i32(v, 0, 65535)); }

void setup(VoiceFilter& f, int32_t channel, const FilterParams& p) {
    if (filter_is_svf(p.type)) svf_setup(f.svf[channel], p);
    else model_setup(f.model[channel], p);
}

void copy_left_to_right(VoiceFilter& f, uint8_t type) {
    if (filter_is_svf(type)) svf_copy(f.svf[1], f.svf[0]);
    else model_copy(f.model[1], f.model[0]);
}

// The filters take half the bus level, at most +-4.0, and give back twice what they make.
void halve(int32_t* x, int32_t n) {
    for (int32_t i = 0; i < n; ++i) x[i] = clamp_i32(x[i] >> 1, -kFilterLimit, kFilterLimit);
}
void double_up(int32_t* x, int32_t n) {
    // Doubling stays within 32 bits only while the filter's output is below 64.0 in Q24.
    for (int32_t i = 0; i < n; ++i) x[i] *= 2;
}

// A null right means a mono bus: only the left state is run and the right one stays as it was.
void process(VoiceFilter& f, uint8_t type, int32_t* left, int32_t* right, int32_t n) {
    halve(left, n);
    if (right) halve(right, n);
    if (!filter_is_svf(type)) {
        if (right) model_process_pair(f.model[0], left, f.model[1], right, n);
        else model_process(f.model[0], left, n);
    } else if (right) {
        svf_process_pair(f.svf[0], left, f.svf[1], right, n);
    } else {
        svf_process(f.svf[0], left, n);
    }
    double_up(left, n);
    if (right) double_up(right, n);
}

}  // namespace

// The borrow comes before the query, so the part reflects this type. On a stereo bus a part of
// 1000 is split into 0..499 and 500..999. An empty part gives the right channel a null pointer,
// not an address past the left's.
void voice_filter_lend(VoiceFilter& f, uint8_t type, bool stereo) {
    fx_pool_borrow(POOL_VOICE_FILTER, filter_uses_memory(type));
    PoolPart part = fx_pool_lent_part(POOL_VOICE_FILTER);
    if (stereo) part.length /= 2;
    model_assign_memory(f.model[0], part.start, part.length);
    if (stereo) model_assign_memory(f.model[1], part.length ? part.start + part.length : nullptr, part.length);
    else model_assign_memory(f.model[1], nullptr, 0);
}

void voice_filter_init(VoiceFilter& f) {
    fill_bytes(reinterpret_cast<uint8_t*>(&f), 0, int32_t(sizeof f));
    model_init(f.model[0], MODEL_LEFT);
    model_init(f.model[1], MODEL_RIGHT);
    // Nothing has been filtered yet, so voice_filter_silence has nothing to do until filter_block
    // has run.
    f.cleared = true;
}

// Without a source routed to the filter an offset would change nothing, so the routing is tested
// first.
bool voice_filter_stereo(const uint8_t* patch) {
    const bool routed = patch_u8(patch, FILTER_A) != 0 || patch_u8(patch, FILTER_B) != 0 ||
                        patch_u8(patch, FILTER_N) != 0 || patch_u8(patch, FILTER_S) != 0;
    if (!routed) return false;
    if (filter_stereo_offset(int32_t(patch_u16(patch, FILTER_STEREO))) != 0) return true;
    return matrix_slot_targets(patch, param_table_desc(FILTER_STEREO).dest);
}

void filter_block(VoiceFilter& f, const FilterBlockInput& in, int32_t* left, int32_t* right, int32_t frames) {
    f.cleared = false;
    const uint8_t* patch = in.patch;
    const uint8_t type = uint8_t(patch_u8(patch, FILTER_MODE));
    // Note 44 lies 12 semitones above the centre and adds 12 * 0x20000. There is one filter for
    // the voice sum, so the latest note sets the tracking for every voice.
    const int32_t key = patch_u8(patch, KEYTRACK) != 0 ? (in.last_note - kKeytrackCentre) * kCutoffPerSemitone : 0;
    const int32_t env2_amount = patch_i16(patch, ENV2_CUTOFF);
    voice_filter_lend(f, type, in.voices_stereo);
    if (in.voices_stereo && !f.bus_was_stereo) {  // the right channel starts from the left
        f.svf[1] = f.svf[0];
        model_copy(f.model[1], f.model[0]);
    }
    f.bus_was_stereo = in.voices_stereo;
    int32_t* right_bus = in.voices_stereo ? right : nullptr;
    for (int32_t start = 0, j = 0; start < frames; start += SUB_BLOCK, ++j) {
        const int32_t n = frames - start < SUB_BLOCK ? frames - start : SUB_BLOCK;
        const FilterFrame& m = in.mod->sub[j].filter;
        // With ENV2 at 1.0 the shift makes the amount count 512 fold, so the largest amount,
        // 32767, raises the cutoff by just under 128 semitones.
        const int32_t c = int32_t((int64_t(m.env2_q30) * env2_amount) >> 21) + m.cutoff + key;
        const int32_t o = in.mod->filter_stereo ? m.stereo_offset : 0;
        // The offset spreads the channels evenly about the common cutoff: the left is set up at c
        // - o, the right at c + o.
        FilterParams p{type, c - o, knob(m.resonance), knob(m.drive), knob(m.fat), knob(m.mix)};
        setup(f, 0, p);
        if (o != 0) {
            p.cutoff = c + o;
            setup(f, 1, p);
        } else if (right_bus) {
            // Without an offset both channels have the same parameters, so the right takes them
            // from the left instead of a second set-up.
            copy_left_to_right(f, type);
        }
        process(f, type, left + start, right_bus ? right_bus + start : nullptr, n);
    }
}

void voice_filter_silence(VoiceFilter& f) {
    // The flag makes repeated calls during one silence cheap; filter_block lowers it again. Both
    // families are reset because the type may have changed while sound was running.
    if (f.cleared) return;
    for (int32_t ch = 0; ch < 2; ++ch) {
        svf_reset(f.svf[ch]);
        model_reset(f.model[ch]);
    }
    f.cleared = true;
}
