// Sample-rate conversion by a Kaiser-windowed sinc, evaluated exactly at every output phase.
//
// The filter is designed against the lower of the two rates: passband to 0.45 of it, stop band from
// 0.5 of it (that rate's Nyquist frequency), 100 dB Kaiser design (beta 10.06), 128 periods of the
// lower rate long, which is about 122 zero crossings of the sinc. Every phase's taps are scaled to
// sum to 1, so a constant passes unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Resampler {
public:
    // Input at in_num / in_den Hz (the engine's 750000 / 17), output at out_rate Hz; interleaved
    // frames of `channels` channels. Output frame n is the signal at the time of input frame
    // n * in_rate / out_rate; the input before frame 0 counts as silence.
    Resampler(int64_t in_num, int64_t in_den, int64_t out_rate, int channels);

    void push(const float* interleaved, size_t frames);
    // Appends every output frame whose input has fully arrived; returns how many.
    size_t pull(std::vector<float>& out);

    // Input frames an output frame looks ahead of its own time (the filter's latency in input frames).
    int lookahead() const { return half_; }
    int taps() const { return 2 * half_; }

private:
    int64_t up_ = 1;    // output frames per `down_` input frames, in lowest terms
    int64_t down_ = 1;
    int channels_;
    int half_;                  // taps on each side of an output frame's time
    std::vector<float> table_;  // up_ phases x taps()
    std::vector<float> input_;  // interleaved, starting at input frame first_
    int64_t first_;
    int64_t next_out_ = 0;
};
