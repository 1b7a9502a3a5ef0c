// What an oscillator reads from its table slot: the frames in their band-limited levels, the
// edges to add back, the scale. The wavetable store fills the two slots; oscillators only read.
#pragma once

#include <stdint.h>

constexpr int32_t TABLE_MAX_FRAMES = 64;
constexpr int32_t TABLE_LEVELS = 6;
constexpr int32_t FRAME_BYTES = 544;           // 256 + 128 + 64 + 32 + 32 + 32 samples
constexpr int32_t FRAME_MAX_EDGES = 8;         // edges kept per frame
constexpr int32_t EDGE_UNIT = 8128;            // an edge height of 8128 is full scale
constexpr int32_t SCALE_UNITY_Q12 = 4096;

// Samples per frame and highest harmonic of each level; a level's block starts at
// level_start(L) x frames in the table's data.
constexpr int32_t kLevelLength[TABLE_LEVELS] = {256, 128, 64, 32, 32, 32};
constexpr int32_t kLevelBits[TABLE_LEVELS] = {8, 7, 6, 5, 5, 5};  // log2 of the lengths
constexpr int32_t kLevelHarmonics[TABLE_LEVELS] = {127, 63, 31, 15, 8, 4};
constexpr int32_t kLevelStart[TABLE_LEVELS] = {0, 256, 384, 448, 480, 512};

// One edge: position in the cycle in the top 16 bits (0..65535), height as signed 16 bits in
// units of 1/EDGE_UNIT of full scale.
inline int32_t edge_position(uint32_t edge) { return int32_t(edge >> 16); }
inline int32_t edge_height(uint32_t edge) { return int16_t(edge & 0xffff); }

struct TableSlotView {
    const int8_t* data;          // frames x FRAME_BYTES signed samples, level-major; null when empty
    int32_t frames;              // 0: nothing complete in the slot (reads as silence)
    int32_t table;               // table number complete in the slot, -1 none
    int32_t scale_q12;           // what a stored 127 is in full scale (4096 = 1.0)
    const uint32_t* edges;       // edge words of all frames, frame by frame
    const uint8_t* edge_counts;  // edges of each frame (0..FRAME_MAX_EDGES); edges of frame f
                                 // start at the sum of the counts before f
    uint32_t generation;         // changes whenever the samples behind data may have changed
};

// Frame f of level L in a table of `frames` frames.
inline const int8_t* table_frame(const TableSlotView& v, int32_t level, int32_t f) {
    return v.data + kLevelStart[level] * v.frames + f * kLevelLength[level];
}

// The slot of oscillator osc (0 A, 1 B) as it stands now.
const TableSlotView& table_slot(int32_t osc);
