// The sequencer's state and its start: every lane empty, one bar long, nothing playing.
#include "seq_state.h"

#include "bytes.h"

namespace {

Sequencer g_seq;

}  // namespace

Sequencer& seq() { return g_seq; }

void seq_reset() {
    fill_bytes(reinterpret_cast<uint8_t*>(&g_seq), 0, int32_t(sizeof(Sequencer)));
    for (Lane& l : g_seq.lanes) {
        l.param = SEQ_EMPTY;
        l.bars = 1;
        l.last_applied = SEQ_NONE;
        l.playing_note = SEQ_NONE;
        l.key.held_key = SEQ_NONE;
    }
}
