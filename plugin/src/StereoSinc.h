// Windowed-sinc interpolation of a stereo stream at a fractional step, with exactly 100 input
// frames of latency: 48 taps (24 each side of the centre, Kaiser window) from a table of 256
// phases, linearly interpolated between phases. The two channels share the phase, so each output
// frame computes its coefficients once. Memory: one 49 KB table for the process, 2 KB per object.
#pragma once

#include <cstring>

namespace vorna {

class StereoSinc {
public:
    static constexpr int kHalf = 24;             // taps each side of the centre
    static constexpr int kTaps = 2 * kHalf;
    static constexpr int kDelay = 100;           // input frames between a sample and its output
    static constexpr int kPhases = 256;
    static constexpr int kHistory = 256;         // ring of past input frames (power of two)
    static_assert(kHistory >= kDelay + kHalf + 1, "the ring holds the whole window");

    StereoSinc();

    // Forgets the input: the next output starts from silence.
    void reset();

    // Writes n output frames, reading input frames as the position advances by `ratio` input
    // frames per output frame. Answers how many input frames it took (the caller provides at least
    // ceil(n × ratio) + 1).
    int process(double ratio, const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n);

    // The interpolation kernel at an offset in input frames (the table's source), for tests.
    static double kernel(double x);

private:
    struct Table;
    static const Table& table();

    void push(float l, float r) {
        newest = (newest + 1) & (kHistory - 1);
        left[newest] = left[newest + kHistory] = l;  // each sample twice: any window is contiguous
        right[newest] = right[newest + kHistory] = r;
    }

    const Table* coefficients;
    float left[2 * kHistory];
    float right[2 * kHistory];
    int newest = 0;
    double position = 1.0;
};

}  // namespace vorna
