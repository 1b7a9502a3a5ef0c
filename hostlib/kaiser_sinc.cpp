// The kernel by its formula and the Bessel function by its power series.
#include "kaiser_sinc.h"

#include <cmath>
#include <vector>

namespace vorna {

namespace {

// Evaluates a Kaiser-windowed sinc: the constructor computes the window's Bessel divisor once,
// at() gives the kernel at one offset, and phase() samples at() into normalised taps.
constexpr double kPi = 3.14159265358979323846;

}  // namespace

double besselI0(double x) {
    double sum = 1, term = 1;
    const double q = x * x / 4;
    // Stops once a term is too small to change the sum in double precision.
    for (int k = 1; k < 64 && term > 1e-17 * sum; ++k) {
        term *= q / (double(k) * k);
        sum += term;
    }
    return sum;
}

KaiserSinc::KaiserSinc(double cutoff, double halfWidth, double beta)
    : cutoff_(cutoff), halfWidth_(halfWidth), beta_(beta), i0Beta_(besselI0(beta)) {}

double KaiserSinc::at(double x) const {
    const double r = x / halfWidth_;
    // Leaving here also keeps the square root's argument above 0.
    if (std::fabs(r) >= 1) return 0;
    const double s = 2 * cutoff_ * x;
    const double sinc = s == 0 ? 1 : std::sin(kPi * s) / (kPi * s);
    return 2 * cutoff_ * sinc * besselI0(beta_ * std::sqrt(1 - r * r)) / i0Beta_;
}

void KaiserSinc::phase(double frac, int half, float* taps) const {
    std::vector<double> w(size_t(2 * half));
    double sum = 0;
    // Offsets fall by one per tap: frac 0.25 with half 2 gives 1.25, 0.25, -0.75, -1.75.
    for (size_t j = 0; j < w.size(); ++j) sum += w[j] = at(frac + half - 1 - double(j));
    for (size_t j = 0; j < w.size(); ++j) taps[j] = float(w[j] / sum);
}

}  // namespace vorna
