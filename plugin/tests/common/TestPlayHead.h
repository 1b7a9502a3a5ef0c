// The host's play head as the tests play it: a tempo (or none), a play state, or no position at
// all. The fields are atomic: the audio thread reads them while another thread may move them.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace vorna::test {

struct PlayHead : juce::AudioPlayHead {
    juce::Optional<PositionInfo> getPosition() const override {
        if (!present) return {};
        PositionInfo info;
        if (hasTempo) info.setBpm(bpm.load());
        info.setIsPlaying(playing.load());
        return info;
    }
    std::atomic<bool> present{true}, hasTempo{true}, playing{false};
    std::atomic<double> bpm{120.0};
};

}  // namespace vorna::test
