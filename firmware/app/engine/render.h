// The render loop: one block of at most 128 frames through voices, filter stage, rack and output.
#pragma once

#include <stdint.h>

#include "arp/arp.h"
#include "fixed.h"
#include "fx/fx_rack.h"
#include "mod_block.h"
#include "mpe_channels.h"
#include "note_queue.h"
#include "output_stage.h"
#include "transport.h"
#include "voice.h"
#include "voice_filter.h"

struct RenderState {
    int32_t block[2 * MAX_BLOCK];   // interleaved Q24 result of the last block
    float out[2 * MAX_BLOCK];       // what sw_render hands out
    int32_t bus[BUS_COUNT][MAX_BLOCK];  // Q24
    int32_t fade[2];                   // table fade gains 0..32768 of the two oscillators
    bool reset_pending;
    bool voices_stereo;
    bool filter_stereo;                // the filter has a stereo offset (taken at patch apply)
    int32_t master_volume_q30;
    int32_t peak[2];                   // held output peaks (Q22) for the live readout
    uint16_t controllers[3];           // mod wheel, aftertouch, pitch bend
    MpeChannel mpe[MIDI_CHANNELS];     // each channel's MPE values
    NoteQueue queue;
    OutputStage output;
    Transport transport;
    OscSetupMemo osc_memo[VOICE_COUNT];  // each voice's last oscillator set-up
    ModBlock mod;                        // the block's per-sub-block modulation
    int32_t amp_q16;                     // the AMP gain the last sub-block ended on
    VoiceFilter filter;                  // the one filter of the voice sum
    FxRack rack;                         // the effects after the voice sum
    bool rack_setup_due;                 // the patch was applied since the rack's last set-up
    uint64_t rack_tempo_q33;             // the tempo rate of the rack's last set-up
    bool rack_stereo;                    // the rack's last block left a right channel
    Arp arp;                             // between the note queue and the voices
};

RenderState& render_state();

// The render side's own state back to its start: buses, fades, master volume, controllers, note
// queue, transport, output stage, the voice filter, the voices' kept oscillator set-ups, the
// effects rack and its delay memory pool.
// queue, transport, output stage, the voice filter, the arpeggiator and the voices' kept
// oscillator set-ups.
void render_reset();
// Hands the working patch to the voices, as a render does with a newly published one.
void render_apply_working_patch();
// Renders n (1..128) frames into render_state().block as interleaved Q24 pairs.
void render_block(int32_t n);
