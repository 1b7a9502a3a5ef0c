// Wavetable oscillators A and B of a voice, with unison, warp modes, sub oscillator and noise.
//
// Use from the render loop:
//   start-up      osc_init(); osc_streams_init(streams); osc_voice_reset(voice) for each voice
//   patch apply   unison_setup(tables[0], patch, 0, ...), unison_setup(tables[1], patch, 1, ...);
//                 osc_streams_patch_applied(streams, patch); voices_stereo |= tables[o].stereo
//   note-on       cutoff_random = osc_note_start(voice, patch, fresh, streams, newest, phases)
//   sub-block     osc_frame_input_from_patch(input, patch) (the matrix then overwrites what it
//                 modulates, and the fades are set); osc_render(voice, tables, input, slots, ...,
//                 &memo) for each sounding voice, with the voice's own OscSetupMemo
#pragma once

#include <stdint.h>

#include "fixed.h"
#include "osc/sub_noise.h"
#include "osc/table_read.h"
#include "osc/unison.h"
#include "osc/warp.h"
#include "wavetable/table_slot.h"

constexpr int32_t OSC_PHASES = 16;        // phase accumulators per oscillator (unison voice i uses i)
constexpr int32_t OSC_NOT_MODULATED = -1; // OscFrameInput: the unison table's value holds
constexpr int32_t OSC_CYCLE = 256;        // samples of osc_render_cycle

// The buses a voice's sources sum into: the filter bus and the dry bus, left and right.
enum Bus : int32_t { BUS_FILTER_L, BUS_FILTER_R, BUS_DRY_L, BUS_DRY_R, BUS_COUNT };

// OscFrameInput::dry: sources that bypass the filter (their routing switch is off).
constexpr uint8_t OSC_DRY_A = 1, OSC_DRY_B = 2, OSC_DRY_SUB = 4, OSC_DRY_NOISE = 8;

// Warp, sub and noise state of a voice: 76 bytes, zeroed when a silent voice starts.
struct OscWarpState {
    uint32_t sync_ratio_q16[2];       // sync ratio reached at the end of the last sub-block, 0 none
    int16_t partner_a[UNISON_MAX];    // A's last sample per unison voice (B's cross-modulation source)
    SubNoiseState sub_noise;          // sub phase and noise generator
    bool rendered;                    // a sub-block was rendered since the fresh start
    uint8_t reserved[27];
};
static_assert(sizeof(OscWarpState) == 76, "the voice record holds 76 bytes of oscillator state");

// The oscillator part of a voice record.
struct OscVoiceState {
    uint32_t phase[2][OSC_PHASES];   // phases A and B; set at a fresh start only
    OscWarpState warp;
    uint32_t noise_seed;             // the seed a fresh voice's noise restarts from; kept across resets
    uint8_t step;                    // voice-control step 0..7, 0xff none
    int16_t rand_tune, rand_pan;     // per-note randoms (signed top 16 bits of their draws)
    uint16_t rand_vol;
    int32_t tune_q24;                // pitch offset from the step and the random tune, Q24 semitones
    int32_t gain_l_q24, gain_r_q24;  // voice pan law times random volume, Q24 (oscillators)
    int32_t vol_q24;                 // random volume alone, Q24 (sub and noise)
};

// Synthesizer-wide streams and counters of the note starts; the caller owns one.
struct OscStreams {
    uint32_t voice_random;   // per-note randoms, xorshift32 from 0x6c8e9cf5
    uint32_t phase_random;   // phase starts, xorshift32 from 0x2545f491
    uint8_t step;            // last voice-control step given
    bool step_reset;         // the next step is 0 (start, transport relocation, fewer steps)
};

// What the oscillators take per sub-block. osc_frame_input_from_patch fills it from the patch
// alone; the modulation matrix overwrites the values it modulates.
struct OscFrameInput {
    int32_t pos[2];            // WT POS 0..65535 (with modulation; per-voice offsets added by the caller)
    int32_t amount[2];         // warp amount knob 0..65535 (smoothed and slewed)
    int32_t pitch_oct_q24[2];  // pitch modulation, Q24 octaves (oct, semi, fine, coarse, bend, master tune)
    int32_t level_q15[2];      // level, Q15; applies when the unison table says level_modulated
    int32_t spread_q16[2];     // detune spread d^2.5 Q16, or OSC_NOT_MODULATED
    int32_t blend_q16[2];      // blend knob squared Q16, or OSC_NOT_MODULATED
    int32_t pan[2];            // pan 0..65535, 0x8000 centre; applies when the table says pan_modulated
    int32_t fade_q15[2];       // table fade gain 0..32768
    int32_t sub_pitch_oct_q24; // sub pitch modulation (bend and master tune), Q24 octaves
    int32_t sub_level_q15;     // (SUB_LEVEL + mod) >> 1
    int32_t noise_level_q15;   // ((NOISE_LEVEL + mod)^2 + 0x8000) >> 17
    int32_t noise_pitch;       // NOISE_PITCH + mod, 0..65535
    int32_t sub_shape;         // 0..5, others silent
    int32_t sub_oct;           // -4..4
    int32_t noise_color;       // 0..4, others white
    uint8_t dry;               // OSC_DRY_* bits
};

// Everything one oscillator needs for one sub-block, in three parts set up apart: the rates
// (from the pitch), the gains (from level, pan, blend, fade) and the read with its warp (from
// WT POS, the warp amount and the rates).
struct OscBlock {
    int32_t count;
    uint32_t rate[UNISON_MAX];
    uint32_t fastest;         // the largest of the rates
    int32_t gain_l[UNISON_MAX], gain_r[UNISON_MAX];  // Q15, all factors included
    bool audible;             // some gain is not 0 (a left one, or a right one when stereo)
    uint64_t effective_rate;  // what the level is chosen for: the fastest rate times the sync ratio
    TableRead read;
    uint32_t read_stamp;      // the read cache's stamp of read (see read_cache_find)
    WarpSetup warp;
    bool read_set;            // read and warp set up: heard, or read by the partner
    bool active;  // heard: a table, a fade and some gain
    int32_t bus;  // BUS_FILTER_L or BUS_DRY_L
    uint32_t sync_from_q16, sync_to_q16;  // sync ratio at the sub-block's start and end (sync modes)
};

// A voice's oscillator set-up of its last sub-block and what it was made from. A sub-block sets
// up again only the parts whose inputs changed (held notes with nothing moving set up once), and
// moves from the last sub-block's gains, WT POS and sub and noise levels to its own across its
// frames, so that a change never jumps within a sample.
// Zero-initialise before first use; the caller keeps one per voice.
struct OscSetupMemo {
    bool valid;
    OscFrameInput in;  // its oscillator fields and dry bits
    int32_t note_pitch_q24, frames;
    bool stereo;
    TableSlotView slots[2];
    uint32_t unison_generation[2];
    int32_t tune_q24, gain_l_q24, gain_r_q24;
    uint32_t sync_ratio_q16[2];
    OscBlock blocks[2];
    uint32_t sub_inc;     // the sub's phase increment
    uint32_t noise_rate;  // the noise's rate (noise_rate_q16)
    int32_t sub_level_q15, noise_level_q15;  // as mixed: with the random volume (and noise's 0.4)
};

// Start-up: computes the pitch reference and empties the memos of rates and table reads.
// osc_render also does it on first use.
void osc_init();

void osc_streams_init(OscStreams& s);
// At patch apply: a step counter beyond the new VOICES count restarts at step 0.
void osc_streams_patch_applied(OscStreams& s, const uint8_t* patch);

// Resets a voice: everything 0 except the noise seed (0x9e3779b9 when none), step 0xff, unity gains.
void osc_voice_reset(OscVoiceState& v);

// Note-on of a voice: takes the voice-control step and the per-note randoms (tune, pan, volume,
// then the cutoff random, which is returned: the top 16 bits of the fourth draw). For a fresh
// voice also clears the warp state and sets the phases: A_PHASE/B_PHASE 0xffff copies them from
// newest (the most recently started voice; null or the voice itself keeps its own), else
// phase << 16 plus a random spread of A_RAND^2. phase_knobs: the two phase knobs with their
// modulation at the note (0..65535), or null for the patch values.
uint16_t osc_note_start(OscVoiceState& v, const uint8_t* patch, bool fresh, OscStreams& s,
                        const OscVoiceState* newest, const int32_t* phase_knobs);

// The sub-block input with no modulation: knob values from patch, fades at 32768.
void osc_frame_input_from_patch(OscFrameInput& in, const uint8_t* patch);

// Renders one sub-block of one voice and adds it into out (Q24, full scale 2^24): oscillators A
// and B, the sub and the noise, each to the filter or the dry bus. note_pitch_q24: the voice's
// pitch including glide, Q24 semitones. frames: 1..16. stereo false: only the left buffers
// (BUS_FILTER_L, BUS_DRY_L) are written, with the left gains. Slot frames hold no edges; each
// edge adds its height (1/EDGE_UNIT of full scale, not scaled by the table scale) times the
// band-limited step of the level read.
// memo: the voice's set-up memo, or null to set up afresh; without one every value takes effect
// at the sub-block's first sample. With one, the first sub-block after a fresh start does so too.
void osc_render(OscVoiceState& v, const UnisonTable tables[2], const OscFrameInput& in,
                const TableSlotView slots[2], int32_t note_pitch_q24, int32_t frames, bool stereo,
                int32_t out[BUS_COUNT][SUB_BLOCK], OscSetupMemo* memo = nullptr);

// One cycle of the frame at WT POS position (0..65535) through warp mode warp (0..27, others
// off) at warp amount knob amount (0..65535), as 256 samples (Q15, clamped). Sources of the
// cross-modulating warps read as 0. An empty slot gives silence.
void osc_render_cycle(const TableSlotView& slot, int32_t position, int32_t warp, int32_t amount,
                      int16_t out[OSC_CYCLE]);
