// The 58 factory tables compiled into the engine: stored level-0 frames, edges, scale; the decoder.
#pragma once

#include <stdint.h>

constexpr int32_t KICK_TABLE = 30;  // synthesized as it loads: no stored frames
constexpr int32_t STORED_FRAME_BYTES = 256;

struct FactoryTable {
    uint8_t frames;        // stored frames, 0 for a table the engine synthesizes
    uint16_t scale_q12;    // what a stored 127 is in full scale (4096 = 1.0)
    uint32_t first_frame;  // its first frame in kFactoryFrames (256 bytes each) and kFactoryEdgeCounts
    uint32_t first_edge;   // its first edge word in kFactoryEdges
};

extern const FactoryTable kFactoryTables[];
extern const int8_t kFactoryFrames[];
extern const uint8_t kFactoryEdgeCounts[];
extern const uint32_t kFactoryEdges[];

// Stored frames of factory table t (0 for 30 and for numbers that are not factory tables).
int32_t factory_stored_frames(int32_t t);
int32_t factory_scale_q12(int32_t t);
// Level-0 samples of frame f (clamped to the table's frames), with the pre-emphasis and without
// the edges; null when t has no stored frames.
const int8_t* factory_stored_frame(int32_t t, int32_t f);
// The table's edge words frame by frame, and each frame's count; null when t has no stored frames.
const uint32_t* factory_edges(int32_t t);
const uint8_t* factory_edge_counts(int32_t t);
// Edges of frame f (clamped): their count, *first set to the first.
int32_t factory_frame_edges(int32_t t, int32_t f, const uint32_t** first);

// Decodes table t into `block` (F x FRAME_BYTES, level-major): level 0 as stored, levels 1..5
// rebuilt from its spectrum. Returns F, or 0 when t has no stored frames or more than 64.
int32_t factory_decode(int32_t t, int8_t* block);
