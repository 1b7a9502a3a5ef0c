// Measurements on rendered signals: the amplitude and phase of a known frequency, what is left
// without it, and the frequency of the strongest spectral peak.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "../engine/fourier.h"

constexpr double kPi = 3.14159265358979323846;

struct SineFit {
    double amplitude;
    double phase;          // of a sine: x[n] = amplitude * sin(w n + phase)
    double residual_rms;   // of x less the fitted sine
};

// Least-squares fit of one sine of frequency hz (at `rate`) to x[from..to).
inline SineFit fit_sine(const std::vector<double>& x, size_t from, size_t to, double hz, double rate) {
    const double w = 2 * kPi * hz / rate;
    double cc = 0, ss = 0, cs = 0, xc = 0, xs = 0;
    for (size_t n = from; n < to; ++n) {
        const double c = std::cos(w * double(n)), s = std::sin(w * double(n));
        cc += c * c, ss += s * s, cs += c * s, xc += x[n] * c, xs += x[n] * s;
    }
    const double det = cc * ss - cs * cs;
    const double a = (xc * ss - xs * cs) / det;  // cosine part
    const double b = (xs * cc - xc * cs) / det;  // sine part
    double r2 = 0;
    for (size_t n = from; n < to; ++n) {
        const double e = x[n] - a * std::cos(w * double(n)) - b * std::sin(w * double(n));
        r2 += e * e;
    }
    return {std::hypot(a, b), std::atan2(a, b), std::sqrt(r2 / double(to - from))};
}

inline double rms(const std::vector<double>& x, size_t from, size_t to) {
    double s = 0;
    for (size_t n = from; n < to; ++n) s += x[n] * x[n];
    return std::sqrt(s / double(to - from));
}

inline double db(double ratio) { return 20 * std::log10(ratio); }

// The frequency of the largest peak of the Hann-windowed spectrum of x[from .. from + 2^k),
// refined by a parabola through the log magnitudes around it.
inline double peak_hz(const std::vector<double>& x, size_t from, int log2_size, double rate) {
    const auto start = x.begin() + std::ptrdiff_t(from);
    return spectrum::peak_hz(std::vector<double>(start, start + (std::ptrdiff_t(1) << log2_size)), rate);
}
