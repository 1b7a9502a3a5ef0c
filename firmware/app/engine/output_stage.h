// The output stage: master gain, DC blocker and soft clip per side, then the conversion to floats.
#pragma once

#include <stdint.h>

struct DcBlocker {
    int32_t x_prev;
    int32_t y_prev;
};

struct OutputStage {
    DcBlocker dc[2];
};

void output_stage_reset(OutputStage& s);
// One side's sample of the rack's output (Q24) through gain (master gain as the rack block
// carries it), DC blocker and soft clip; Q24 out.
int32_t output_sample(DcBlocker& dc, int32_t sample, int64_t master_gain);
// The soft clip alone: slope 1 up to 0.75 full scale, then approaching 1.0.
int32_t soft_clip_q24(int32_t y);
// Master gain from the master volume (Q30) and the LEVEL knob.
int64_t master_gain(int32_t volume_q30, uint32_t level_knob);
