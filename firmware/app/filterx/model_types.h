// The modelled family's per-type set-up and processing routines, which model_filter dispatches to.
#pragma once

#include <stdint.h>

#include "filter_common.h"
#include "model_state.h"

struct ModelFilterState;

// "LP 6" and "HP 6".
void one_pole_setup(ModelFilterState& s, const FilterParams& p);
void one_pole_process(ModelFilterState& s, int32_t* x, int32_t n);
// "MG LOW 6".."MG LOW 24".
void low_ladder_setup(ModelFilterState& s, const FilterParams& p);
void low_ladder_process(ModelFilterState& s, int32_t* x, int32_t n);
// "BANDREJECT".
void band_reject_setup(ModelFilterState& s, const FilterParams& p);
void band_reject_process(ModelFilterState& s, int32_t* x, int32_t n);
// "ALLPASSES" and "REVERB" on the delay-line layout; read lengths clamped to a layout's lines.
void delay_layout(DelayLayout& layout, int32_t length);
// Line i's size relative to the layout's base (Q16).
int32_t line_share(int32_t line);
void network_setup(ModelFilterState& s, const FilterParams& p);
void network_process(ModelFilterState& s, int32_t* x, int32_t n);
void network_fit_reads(NetworkCoeffs& c, const DelayLayout& layout);
// The comb, flanger and "FLG PHS" types; the delay target clamped to a layout's longest delay.
void comb_setup(ModelFilterState& s, const FilterParams& p);
void comb_process(ModelFilterState& s, int32_t* x, int32_t n);
void comb_fit_delay(CombCoeffs& c, const DelayLayout& layout);
// The phaser types.
void phaser_setup(ModelFilterState& s, const FilterParams& p);
void phaser_process(ModelFilterState& s, int32_t* x, int32_t n);
// "MG DIRTY".
void dirty_setup(ModelFilterState& s, const FilterParams& p);
void dirty_process(ModelFilterState& s, int32_t* x, int32_t n);
// Both channels of the voice filter at once, each as dirty_process would.
void dirty_process_pair(ModelFilterState& left, int32_t* xl, ModelFilterState& right, int32_t* xr, int32_t n);
// "FRENCH LP" and the buffer it runs its two 512-sample lines in (null when there is none).
void french_setup(ModelFilterState& s, const FilterParams& p);
void french_process(ModelFilterState& s, int32_t* x, int32_t n);
int16_t* french_buffer(const ModelFilterState& s);
// "MG LADDER" and "ACID LADDER".
void table_ladder_setup(ModelFilterState& s, const FilterParams& p);
void table_ladder_process(ModelFilterState& s, int32_t* x, int32_t n);
