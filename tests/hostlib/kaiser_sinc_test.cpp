// The windowed-sinc design: the Bessel function, the kernel's shape and the taps of a phase.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "kaiser_sinc.h"

namespace vorna {
namespace {

TEST(BesselI0, MatchesReferenceValues) {
    const struct { double x, i0; } cases[] = {
        {0.0, 1.0}, {1.0, 1.2660658777520083}, {8.0, 427.56411572180479}, {10.0, 2815.7166284662545}, {-3.0, 4.8807925858650241}};
    for (const auto& c : cases) EXPECT_NEAR(besselI0(c.x), c.i0, c.i0 * 1e-14) << c.x;
}

TEST(KaiserSinc, TheKernelIsASymmetricLowPassThatEndsAtItsHalfWidth) {
    const KaiserSinc k(0.25, 10.0, 8.0);
    EXPECT_DOUBLE_EQ(k.at(0.0), 0.5);  // 2 × cutoff at the centre
    EXPECT_NEAR(k.at(2.0), 0.0, 1e-15) << "a zero crossing every 1 / (2 × cutoff) frames";
    for (double x : {0.3, 1.7, 5.5, 9.99}) EXPECT_DOUBLE_EQ(k.at(x), k.at(-x)) << x;
    for (double x : {10.0, -10.0, 12.5}) EXPECT_EQ(k.at(x), 0.0) << x;
}

TEST(KaiserSinc, APhasesTapsSumToOneAndMirrorTheOppositePhase) {
    const KaiserSinc k(0.46, 24.0, 8.0);
    constexpr int half = 24;
    std::vector<float> a(2 * half), b(2 * half), centre(2 * half);
    k.phase(0.3, half, a.data());
    k.phase(0.7, half, b.data());
    k.phase(0.0, half, centre.data());
    EXPECT_NEAR(std::accumulate(a.begin(), a.end(), 0.0), 1.0, 1e-6);
    // Offsets frac + half - 1 - j: phase 0.7 is phase 0.3 read backwards.
    for (int j = 0; j < 2 * half; ++j) EXPECT_NEAR(a[size_t(j)], b[size_t(2 * half - 1 - j)], 1e-7) << j;
    EXPECT_GT(centre[half - 1], 0.9f) << "phase 0 weighs its own frame most";
}

}  // namespace
}  // namespace vorna
