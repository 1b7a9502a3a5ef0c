// The engine's live readout as the audio thread last captured it, for the editor to read.
#pragma once

#include <atomic>
#include <cstdint>

#include "EngineParams.h"

namespace vorna {

struct LiveSnapshot {
    std::atomic<int32_t> voiceStep{255};
    std::atomic<int32_t> voices{0};
    std::atomic<int32_t> fx[20] = {};      // 18 and 19: output peaks, an atomic maximum reset by the reader
    std::atomic<int32_t> chaos[5] = {};
    std::atomic<int32_t> pos[2] = {};
    std::atomic<int32_t> env[3] = {};
    std::atomic<int32_t> envLevel[3] = {};
    std::atomic<int32_t> lfo[4] = {};
    std::atomic<int32_t> gated[4] = {};
    std::atomic<int32_t> mod[kParamCount];  // live knob position of each modulated parameter, -1 none

    LiveSnapshot() {
        for (auto& m : mod) m.store(-1);
    }

    // Reader side of a peak meter: the highest value since the last read.
    int32_t takePeak(int i) { return fx[i].exchange(0); }
};

}  // namespace vorna
