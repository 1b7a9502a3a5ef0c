// Measurements on rendered signals: the amplitude and phase of a known frequency, what is left
// without it, and the frequency of the strongest spectral peak.
#pragma once

#include <cmath>
#include <complex>
#include <vector>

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
    const size_t n = size_t(1) << log2_size;
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i) a[i] = x[from + i] * (0.5 - 0.5 * std::cos(2 * kPi * double(i) / double(n)));
    for (size_t i = 1, j = 0; i < n; ++i) {  // radix-2 FFT
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * kPi / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> t = 1;
            for (size_t k = 0; k < len / 2; ++k, t *= step) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * t;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
    size_t best = 1;
    for (size_t k = 1; k < n / 2; ++k)
        if (std::abs(a[k]) > std::abs(a[best])) best = k;
    const double l = std::log(std::abs(a[best - 1])), c = std::log(std::abs(a[best])),
                 r = std::log(std::abs(a[best + 1]));
    const double shift = 0.5 * (l - r) / (l - 2 * c + r);
    return (double(best) + shift) * rate / double(n);
}
