// The kernel table and the interpolation loop.
#include "StereoSinc.h"

#include <cmath>

namespace vorna {

namespace {

constexpr double kCutoff = 0.46;  // cycles per input frame at -6 dB: flat to about 18 kHz
constexpr double kBeta = 8.0;     // Kaiser window: about 80 dB of side-lobe rejection
constexpr double kPi = 3.14159265358979323846;

// Modified Bessel function of the first kind, order 0 (its power series).
double besselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-17) break;
    }
    return sum;
}

}  // namespace

struct StereoSinc::Table {
    // c[p][t]: the weight of tap t (input frame newest - kDelay + t - (kHalf - 1)) at phase p/kPhases.
    float c[kPhases + 1][kTaps];

    Table() {
        for (int p = 0; p <= kPhases; ++p) {
            const double f = double(p) / kPhases;
            double sum = 0.0;
            double w[kTaps];
            for (int t = 0; t < kTaps; ++t) sum += w[t] = kernel(f - double(t - (kHalf - 1)));
            for (int t = 0; t < kTaps; ++t) c[p][t] = float(w[t] / sum);  // unity gain at DC
        }
    }
};

double StereoSinc::kernel(double x) {
    if (std::abs(x) >= kHalf) return 0.0;
    const double s = x == 0.0 ? 1.0 : std::sin(2.0 * kPi * kCutoff * x) / (2.0 * kPi * kCutoff * x);
    const double r = x / kHalf;
    return 2.0 * kCutoff * s * besselI0(kBeta * std::sqrt(1.0 - r * r)) / besselI0(kBeta);
}

const StereoSinc::Table& StereoSinc::table() {
    static const Table t;
    return t;
}

StereoSinc::StereoSinc() : coefficients(&table()) { reset(); }

void StereoSinc::reset() {
    std::memset(left, 0, sizeof(left));
    std::memset(right, 0, sizeof(right));
    newest = 0;
    position = 1.0;
}

int StereoSinc::process(double ratio, const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n) {
    int used = 0;
    double pos = position;
    for (int i = 0; i < n; ++i) {
        while (pos >= 1.0) {
            push(inLeft[used], inRight[used]);
            ++used;
            pos -= 1.0;
        }
        const double scaled = pos * kPhases;
        const int p = int(scaled);
        const float frac = float(scaled - p);
        const float* c0 = coefficients->c[p];
        const float* c1 = coefficients->c[p + 1];
        // The window's first tap, kDelay + kHalf - 1 frames before the newest.
        const int start = (newest - kDelay - (kHalf - 1)) & (kHistory - 1);
        const float* l = left + start;
        const float* r = right + start;
        float sumLeft = 0.0f, sumRight = 0.0f;
        for (int t = 0; t < kTaps; ++t) {
            const float c = c0[t] + frac * (c1[t] - c0[t]);
            sumLeft += c * l[t];
            sumRight += c * r[t];
        }
        outLeft[i] = sumLeft;
        outRight[i] = sumRight;
        pos += ratio;
    }
    position = pos;
    return used;
}

}  // namespace vorna
