// Kaiser-windowed sinc: the low-pass kernel of the resamplers and the taps of one of its phases.
#pragma once

namespace vorna {

// Modified Bessel function of the first kind, order 0.
double besselI0(double x);

class KaiserSinc {
public:
    // cutoff: cycles per input frame at -6 dB; halfWidth: input frames each side of the centre
    // where the window ends; beta: the window's shape (higher rejects more, with a wider band edge).
    KaiserSinc(double cutoff, double halfWidth, double beta);

    // The kernel at an offset in input frames; 0 from halfWidth on.
    double at(double x) const;

    // The `2 * half` taps for an output `frac` (0..1) of a frame after input frame k, weighing input
    // frames k - half + 1 .. k + half, scaled to sum to 1 so that a constant passes unchanged.
    void phase(double frac, int half, float* taps) const;

private:
    double cutoff_, halfWidth_, beta_, i0Beta_;
};

}  // namespace vorna
