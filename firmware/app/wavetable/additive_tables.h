// An oscillator's own additive table (112, 113): frames drawn from its 24 harmonics.
#pragma once

#include <stdint.h>

#include "level_builder.h"
#include "table_slot.h"

constexpr int32_t HARM_BLOCK_BYTES = 60;  // 24 levels, 24 phases, mode, warp, frames, -, 4 knobs
constexpr int32_t HARM_COUNT = 24;
// Offsets inside the harmonics block (checked against params.def by the synthesizer).
enum HarmField : int32_t {
    HARM_AT_PHASES = HARM_COUNT, HARM_AT_MODE = 48, HARM_AT_WARP = 49, HARM_AT_FRAMES = 50, HARM_AT_START = 52,
    HARM_AT_END = 54, HARM_AT_CURVE = 56, HARM_AT_GAIN = 58,
};
constexpr int32_t HARM_MODE_SINGLE = 0;
constexpr int32_t HARM_MODE_AUTO_WARP = 1;
constexpr int32_t HARM_MODE_SWEEP = 2;
// Samples of the frames' spectra are Q15 of full scale; this gain stores 32768 as 127.
constexpr int32_t ADDITIVE_GAIN_Q22 = 127 * 128;

// Renders one cycle (256 Q15 samples) of the frame at WT POS `position` (knob) of a slot through
// warp `mode` at warp amount `amount` (knob, 0..65535). The oscillator module supplies it (its
// single-cycle render has this form); without one, "AUTO WARP" frames are built unwarped.
using WarpCycleRender = void (*)(const TableSlotView& slot, int32_t position, int32_t mode, int32_t amount,
                                 int16_t out_q15[256]);
void additive_set_warp_render(WarpCycleRender render);

// What every frame of one build shares, worked out once from the harmonics block.
struct AdditivePlan {
    int32_t frames;               // 1 for SINGLE, else 8, 16, 32 or 64
    int32_t mode;
    int32_t warp;
    int32_t amplitude[HARM_COUNT];  // Q15 of full scale, after the peak and gain
    uint32_t phase[HARM_COUNT];     // one cycle = 2^32
    int32_t start, end;             // knob units
    int32_t curve_q16;              // exponent of the position curve, 1/8..8
};

// The plan of a 60-byte harmonics block (A_HARM .. A_HARM_GAIN as they stand in the patch).
void additive_plan(const uint8_t* block, AdditivePlan* plan);
// Position of frame f in knob units (0..65535).
int32_t additive_position(const AdditivePlan& plan, int32_t f);
// Spectrum of frame f in Q15 of full scale (store with ADDITIVE_GAIN_Q22). "AUTO WARP" frames are
// the unwarped frame rendered through the warp at amount = the frame's position (the warp's own
// amount a is half of it), then analysed again.
void additive_spectrum(const AdditivePlan& plan, int32_t f, Spectrum* out);
