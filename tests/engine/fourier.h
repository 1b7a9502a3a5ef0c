// Spectral measures the engine tests share: one harmonic of a cycle, the level of a tone, a power
// spectrum by FFT and its strongest peak.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <utility>
#include <vector>

namespace spectrum {

constexpr double kPi = 3.14159265358979323846;

// Harmonic h of n samples taken as one cycle: x = sum cos_part cos + sin_part sin.
struct Harmonic {
    double amplitude;
    double cos_part, sin_part;
    double power() const { return amplitude * amplitude; }
};

template <typename Sample>
Harmonic dft(const Sample* x, int n, int h) {
    double c = 0, s = 0;
    for (int t = 0; t < n; ++t) {
        c += double(x[t]) * std::cos(2 * kPi * h * t / n);
        s += double(x[t]) * std::sin(2 * kPi * h * t / n);
    }
    c *= 2.0 / n;
    s *= 2.0 / n;
    return {std::sqrt(c * c + s * s), c, s};
}

template <typename Sample>
Harmonic dft(const std::vector<Sample>& x, int h) {
    return dft(x.data(), int(x.size()), h);
}

// Magnitude of the Hann-windowed DFT of x at hz (sample rate `rate`), scaled so that a sine of
// amplitude A reads A.
template <typename Sample>
double tone(const std::vector<Sample>& x, double hz, double rate) {
    std::complex<double> s = 0;
    double w = 0;
    const size_t n = x.size();
    for (size_t i = 0; i < n; ++i) {
        const double win = 0.5 - 0.5 * std::cos(2 * kPi * double(i) / double(n));
        s += double(x[i]) * win * std::polar(1.0, -2 * kPi * hz * double(i) / rate);
        w += win;
    }
    return 2 * std::abs(s) / w;
}

// Power spectrum by a radix-2 FFT of the first 2^k samples of x (the largest power of 2 it
// holds), Hann window; bin k is k x rate / 2^k.
inline std::vector<double> power(const std::vector<double>& x) {
    size_t n = 1;
    while (n * 2 <= x.size()) n *= 2;
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i) a[i] = x[i] * (0.5 - 0.5 * std::cos(2 * kPi * double(i) / double(n)));
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2 * kPi / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wn = 1;
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wn;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wn *= w;
            }
        }
    }
    std::vector<double> p(n / 2);
    for (size_t k = 0; k < n / 2; ++k) p[k] = std::norm(a[k]);
    return p;
}

// Frequency of the strongest spectral peak, refined by a parabola through the peak bin.
inline double peak_hz(const std::vector<double>& x, double rate) {
    const std::vector<double> p = power(x);
    size_t best = 1;
    for (size_t k = 1; k + 1 < p.size(); ++k)
        if (p[k] > p[best]) best = k;
    const double l = std::log(p[best - 1] + 1e-30), c = std::log(p[best]), r = std::log(p[best + 1] + 1e-30);
    const double d = 0.5 * (l - r) / (l - 2 * c + r);
    return (double(best) + d) * rate / double(2 * p.size());
}

}  // namespace spectrum
