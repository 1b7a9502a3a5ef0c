// The kernel table and the interpolation loop.
#include "StereoSinc.h"

#include "kaiser_sinc.h"

namespace vorna {

namespace {

constexpr double kCutoff = 0.46;  // cycles per input frame at -6 dB: flat to about 18 kHz
constexpr double kBeta = 8.0;     // Kaiser window: about 80 dB of side-lobe rejection

const KaiserSinc& design() {
    static const KaiserSinc k(kCutoff, StereoSinc::kHalf, kBeta);
    return k;
}

}  // namespace

struct StereoSinc::Table {
    // c[p][t]: the weight of tap t (input frame newest - kDelay + t - (kHalf - 1)) at phase p/kPhases.
    float c[kPhases + 1][kTaps];

    Table() {
        for (int p = 0; p <= kPhases; ++p) design().phase(double(p) / kPhases, kHalf, c[p]);
    }
};

double StereoSinc::kernel(double x) { return design().at(x); }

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
