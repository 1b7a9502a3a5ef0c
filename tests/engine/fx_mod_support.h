// Fixtures for the modulation effects' tests: running an effect's state over stereo signals,
// test signals, and the rate of the amplitude modulation an effect puts on a steady sine.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "fx_rack_support.h"

namespace mod_test {

using rack_test::Image;
using rack_test::kRate;
using rack_test::kTempo120;
using rack_test::PatchFields;

using Signal = std::vector<int32_t>;

struct Stereo {
    Signal left, right;
};

// The tempo rate (beats per sample, Q33) of `bpm`.
inline uint64_t tempo_rate(uint64_t bpm) { return bpm * 100 * 0x44000000000ull / 0x218711a000ull; }

// A sine of `amp` full scale at `hz` on both channels, then `silence` frames of zero.
inline Stereo sine(double hz, double amp, int32_t frames, int32_t silence = 0) {
    Stereo s;
    s.left = rack_test::sine_block(hz, amp * (1 << 24), 0, frames);
    s.left.resize(size_t(frames + silence), 0);
    s.right = s.left;
    return s;
}

// A fixed full-band pseudo-random signal of `amp` full scale, the same on both channels.
inline Stereo noise(double amp, int32_t frames, int32_t silence = 0) {
    Stereo s;
    uint32_t seed = 12345;
    for (int32_t i = 0; i < frames; ++i) {
        seed = seed * 1664525u + 1013904223u;
        s.left.push_back(int32_t(amp * (1 << 24) * (int32_t(seed >> 8) / double(1 << 23) - 1.0)));
    }
    s.left.resize(size_t(frames + silence), 0);
    s.right = s.left;
    return s;
}

// Sets `State` up fresh from the default patch with `fields` and runs it over `in` in blocks of
// 128 frames; `setup(state, image)` and `process(state, left, right, frames)` call the effect.
template <typename State, typename Setup, typename Process>
Stereo run(const PatchFields& fields, Stereo in, Setup setup, Process process, std::unique_ptr<State>* keep = nullptr) {
    std::unique_ptr<State> state(new State());
    const Image image(fields);
    setup(*state, image.b);
    for (size_t at = 0; at < in.left.size(); at += 128) {
        const int32_t n = int32_t(std::min<size_t>(128, in.left.size() - at));
        process(*state, in.left.data() + at, in.right.data() + at, n);
    }
    if (keep) *keep = std::move(state);
    return in;
}

inline double peak(const Signal& x, size_t from = 0, size_t to = SIZE_MAX) {
    double p = 0;
    for (size_t i = from; i < std::min(to, x.size()); ++i) p = std::max(p, std::fabs(x[i] / double(1 << 24)));
    return p;
}

// A steady test tone whose period is exactly kToneWindow frames (about 100 Hz), and the
// transparency of a MIX at 0: the law's sine table leaves the wet 2^-16 of its signal.
constexpr size_t kToneWindow = 441;
constexpr double kToneHz = kRate / kToneWindow;
constexpr int32_t kMixZeroLeak = 300;

// The frequency of the amplitude modulation of a steady tone `x` (kToneHz or a harmonic of it)
// from frame `from` on, expected near `near_hz`: the lag of the strongest autocorrelation of its
// RMS envelope over whole tone periods, between 0.6 and 1.4 periods of `near_hz`.
inline double modulation_hz(const Signal& x, size_t from, double near_hz) {
    constexpr size_t kWindow = kToneWindow;
    std::vector<double> env;
    for (size_t at = from; at + kWindow <= x.size(); at += kWindow) {
        double e = 0;
        for (size_t i = at; i < at + kWindow; ++i) e += double(x[i]) * x[i];
        env.push_back(std::sqrt(e / kWindow));
    }
    double mean = 0;
    for (double e : env) mean += e;
    mean /= double(env.size());
    for (double& e : env) e -= mean;
    const double period = kRate / near_hz / kWindow;
    auto correlation = [&](size_t lag) {
        double c = 0;
        for (size_t i = 0; i + lag < env.size(); ++i) c += env[i] * env[i + lag];
        return c / double(env.size() - lag);
    };
    size_t best = size_t(0.6 * period);
    for (size_t lag = best; lag <= size_t(1.4 * period); ++lag)
        if (correlation(lag) > correlation(best)) best = lag;
    // A parabola through the peak and its neighbours places it between lags.
    const double a = correlation(best - 1), b = correlation(best), c = correlation(best + 1);
    const double shift = (a - c) / (2 * (a - 2 * b + c));
    return kRate / ((double(best) + shift) * kWindow);
}

// The RMS of x over [from, to) as a fraction of full scale.
// The largest difference between two signals, in Q24 units.
inline int64_t max_difference(const Signal& a, const Signal& b) {
    int64_t d = 0;
    for (size_t i = 0; i < a.size(); ++i) d = std::max<int64_t>(d, std::llabs(int64_t(a[i]) - b[i]));
    return d;
}

inline double rms(const Signal& x, size_t from, size_t to) {
    double e = 0;
    for (size_t i = from; i < to; ++i) e += double(x[i]) * x[i];
    return std::sqrt(e / double(to - from)) / (1 << 24);
}

}  // namespace mod_test
