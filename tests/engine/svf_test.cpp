// The state-variable filter types: measured responses against the analog prototypes at their
// nominal cutoff, bounded self-oscillation, the dry path, the cutoff's limits, FAT and type
// changes.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "filterx/svf.h"
#include "fourier.h"

namespace {

constexpr double kRate = 750000.0 / 17.0;
constexpr double kQ24 = 16777216.0;

// The frequency of a cutoff value by the cutoff scale: note 128 x 1.06875 x c / 2^24.
double cutoff_hz(int32_t c) { return 440.0 * std::pow(2.0, (128.0 * 1.06875 * c / kQ24 - 69.0) / 12.0); }

FilterParams params(int type, int32_t cutoff, uint16_t res = 0, uint16_t fat = 0, uint16_t drive = 0, uint16_t mix = 65535) {
    return FilterParams{uint8_t(type), cutoff, res, drive, fat, mix};
}

// Runs x through a fresh state as the voice filter does: a set-up before every 16 frames.
std::vector<int32_t> run(const FilterParams& p, std::vector<int32_t> x, SvfState* state = nullptr) {
    SvfState local{};
    SvfState& s = state ? *state : local;
    for (size_t start = 0; start < x.size(); start += 16) {
        svf_setup(s, p);
        svf_process(s, x.data() + start, int32_t(x.size() - start < 16 ? x.size() - start : 16));
    }
    return x;
}

std::vector<int32_t> sine(double hz, double amplitude, size_t n) {
    std::vector<int32_t> x(n);
    for (size_t i = 0; i < n; ++i) x[i] = int32_t(std::lround(amplitude * kQ24 * std::sin(2 * spectrum::kPi * hz * double(i) / kRate)));
    return x;
}

// Gain in dB at hz of type p, from a quiet sine (the shaper stays transparent) after it settles.
double measured_db(const FilterParams& p, double hz) {
    constexpr double amplitude = 0.05;
    const std::vector<int32_t> y = run(p, sine(hz, amplitude, 24576));
    const std::vector<int32_t> tail(y.begin() + 8192, y.end());
    return 20 * std::log10(spectrum::tone(tail, hz, kRate) / (amplitude * kQ24) + 1e-12);
}

// The analog second-order responses at x = f / fc with q = 1 / Q.
enum Shape { LOW, HIGH, BAND, NOTCH, PEAK };
std::complex<double> prototype(Shape shape, double x, double q) {
    const std::complex<double> lp = 1.0 / std::complex<double>(1 - x * x, q * x);
    switch (shape) {
    case LOW: return lp;
    case HIGH: return -x * x * lp;
    case BAND: return std::complex<double>(0, x) * lp;
    case NOTCH: return (1 - x * x) * lp;
    default: return (1 - x * x) * lp + std::complex<double>(0, x) * lp;
    }
}

// q of a resonance knob: 4 x (1 - R^(1/4)) / 2.
double q_of(uint16_t res) { return 2 * (1 - std::pow(res / 65535.0, 0.25)); }

struct ResponseCase {
    uint8_t type;
    Shape shape;
    bool two_stages;
    uint16_t res, fat;
    double ratio;  // f / fc
};

TEST(Svf, SinglesFollowTheirPrototypesAroundTheNominalCutoff) {
    const int32_t cutoff = 0x900000;  // about 700 Hz
    const double fc = cutoff_hz(cutoff);
    // Every single type at RES 0 (q 2) below, at and above the cutoff; peaks with a resonance
    // (q 0.5) and full FAT (unity input gain), where they boost.
    const uint16_t boost = uint16_t(std::lround(65535 * std::pow(0.75, 4)));
    const std::vector<ResponseCase> cases = {
        {FT_LP12, LOW, false, 0, 0, 0.125}, {FT_LP12, LOW, false, 0, 0, 1}, {FT_LP12, LOW, false, 0, 0, 4}, {FT_LP12, LOW, false, 0, 0, 8},
        {FT_LP24, LOW, true, 0, 0, 0.125}, {FT_LP24, LOW, true, 0, 0, 1}, {FT_LP24, LOW, true, 0, 0, 4},
        {FT_HP12, HIGH, false, 0, 0, 0.125}, {FT_HP12, HIGH, false, 0, 0, 1}, {FT_HP12, HIGH, false, 0, 0, 8},
        {FT_HP24, HIGH, true, 0, 0, 0.25}, {FT_HP24, HIGH, true, 0, 0, 1}, {FT_HP24, HIGH, true, 0, 0, 8},
        {FT_BP12, BAND, false, 0, 0, 0.125}, {FT_BP12, BAND, false, 0, 0, 1}, {FT_BP12, BAND, false, 0, 0, 8},
        {FT_BP24, BAND, true, 0, 0, 0.25}, {FT_BP24, BAND, true, 0, 0, 1}, {FT_BP24, BAND, true, 0, 0, 4},
        {FT_NOTCH12, NOTCH, false, 0, 0, 0.125}, {FT_NOTCH12, NOTCH, false, 0, 0, 0.5}, {FT_NOTCH12, NOTCH, false, 0, 0, 8},
        {FT_NOTCH24, NOTCH, true, 0, 0, 0.125}, {FT_NOTCH24, NOTCH, true, 0, 0, 2},
        {FT_PEAK12, PEAK, false, boost, 65535, 0.125}, {FT_PEAK12, PEAK, false, boost, 65535, 1}, {FT_PEAK12, PEAK, false, boost, 65535, 8},
        {FT_PEAK24, PEAK, true, boost, 65535, 0.125}, {FT_PEAK24, PEAK, true, boost, 65535, 1},
    };
    for (const ResponseCase& c : cases) {
        const double hz = fc * c.ratio;
        const double q1 = q_of(c.res);
        // The second stage's damping is the first's squared plus a quarter.
        const double d1 = q1 / 4, q2 = 4 * (d1 * d1 + 0.25);
        std::complex<double> h = prototype(c.shape, c.ratio, q1);
        if (c.two_stages) h *= prototype(c.shape, c.ratio, q2);
        const double nominal = 20 * std::log10(std::abs(h));
        const double got = measured_db(params(c.type, cutoff, c.res, c.fat), hz);
        // The digital filters (fed twice, decimated by a half-band sum) part from the analog ones a
        // little high up and where they attenuate most.
        EXPECT_NEAR(got, nominal, 0.6 + 0.03 * std::fabs(nominal)) << "type " << int(c.type) << " at " << c.ratio << " x fc";
    }
    // The notches reject their own cutoff deeply.
    EXPECT_LT(measured_db(params(FT_NOTCH12, cutoff), fc), -30);
    EXPECT_LT(measured_db(params(FT_NOTCH24, cutoff), fc), -30);
}

TEST(Svf, SlopesAreTwelveAndTwentyFourDecibelsPerOctave) {
    const int32_t cutoff = 0x780000;  // about 250 Hz: two octaves above stay far from fs / 2
    const double fc = cutoff_hz(cutoff);
    const struct { uint8_t type; double low, high, slope; } cases[] = {
        {FT_LP12, 8, 16, -12}, {FT_LP24, 8, 16, -24}, {FT_HP12, 1.0 / 16, 1.0 / 8, 12}, {FT_HP24, 1.0 / 16, 1.0 / 8, 24},
    };
    for (const auto& c : cases) {
        const double slope = measured_db(params(c.type, cutoff), fc * c.high) - measured_db(params(c.type, cutoff), fc * c.low);
        EXPECT_NEAR(slope, c.slope, 1.0) << "type " << int(c.type);
    }
}

TEST(Svf, StabilityLimitIsHalfOverGLessAnEighthOfGWithinZeroToHalf) {
    // Around the frequency where the limit leaves 0.5, across the range, and at the ends.
    std::vector<int32_t> gs = {-5, 0, 1, 1 << 20, 0x3504f333, 0x3504f334, 0x3504f335, 0x3504f400, 1 << 30, 0x5a827999};
    std::mt19937 random(17);
    for (int i = 0; i < 2000; ++i) gs.push_back(int32_t(random() % 0x5a82799a));
    for (int32_t g : gs) {
        const int64_t literal = g <= 0 ? (1 << 29) : std::max<int64_t>(0, std::min<int64_t>(1 << 29, (int64_t(1) << 59) / g - (g >> 3)));
        ASSERT_EQ(svf_limit(g), literal) << g;
    }
}

std::vector<uint8_t> svf_types() {
    std::vector<uint8_t> t;
    for (int32_t k = 0; k < FILTER_TYPES; ++k)
        if (filter_is_svf(k)) t.push_back(uint8_t(k));
    return t;
}

TEST(Svf, SelfOscillationAtFullResonanceStaysBounded) {
    // Loud noise bursts at the largest input the filter takes (+-4.0), then silence, into every
    // type at full resonance, at low, middle and top cutoffs, undriven and fully driven.
    std::mt19937 random(3);
    std::vector<int32_t> x(8192, 0);
    for (size_t i = 0; i < 4096; ++i) x[i] = int32_t(random() % (1u << 27)) - (1 << 26);
    for (uint8_t type : svf_types())
        for (int32_t cutoff : {0x100000, 0x900000, 1 << 24})
            for (uint16_t drive : {uint16_t(0), uint16_t(65535)})
                for (uint16_t fat : {uint16_t(0), uint16_t(65535)}) {
                    SvfState s{};
                    const std::vector<int32_t> y = run(params(type, cutoff, 65535, fat, drive), x, &s);
                    int64_t peak = 0;
                    for (int32_t v : y) peak = std::max<int64_t>(peak, std::llabs(v));
                    EXPECT_LT(peak, int64_t(8) << 24) << "type " << int(type) << " cutoff " << cutoff << " drive " << drive << " fat " << fat;
                    for (const SvfStage& st : s.stage)
                        for (int32_t v : {st.low, st.band, st.high, st.notch})
                            EXPECT_LT(std::abs(v), 1 << 30) << "type " << int(type) << " cutoff " << cutoff;
                }
}

double ring_after_pulse(uint16_t res) {
    std::vector<int32_t> x(16384, 0);
    for (size_t i = 0; i < 64; ++i) x[i] = 1 << 24;
    const std::vector<int32_t> y = run(params(FT_LP12, 0x900000, res), x);
    double energy = 0;
    for (size_t i = y.size() - 4096; i < y.size(); ++i) energy += double(y[i]) * y[i];
    return std::sqrt(energy / 4096) / kQ24;
}

TEST(Svf, LowPassRingsOnAtFullResonance) {
    // The bound above is a limiter, not a damping: long after a pulse LP 12 still oscillates at
    // full resonance, where a little less resonance has died away.
    const double full = ring_after_pulse(65535), less = ring_after_pulse(52000);
    EXPECT_GT(full, 1e-3);
    EXPECT_GT(full, 100 * less);
}

TEST(Svf, MixZeroGivesTheDrivenShapedInput) {
    const std::vector<int32_t> x = sine(300, 3.0, 512);
    for (int type : {int(FT_LP24), int(FT_NOTCH12), 60, 71})
        for (uint16_t drive : {uint16_t(0), uint16_t(20000), uint16_t(65535)}) {
            const std::vector<int32_t> y = run(params(type, 0x800000, 30000, 0, drive, 0), x);
            const double gain = std::pow(1 + drive / 65536.0, 4);
            for (size_t i = 0; i < x.size(); ++i) {
                const double v = std::max(-1.5, std::min(1.5, x[i] / kQ24 * gain));
                ASSERT_NEAR(y[i] / kQ24, v - 4 * v * v * v / 27, 1e-6) << "type " << int(type) << " drive " << drive << " at " << i;
            }
        }
}

TEST(Svf, CutoffBeyondItsEndsActsAsTheEnd) {
    std::mt19937 random(5);
    std::vector<int32_t> x(1024);
    for (int32_t& v : x) v = int32_t(random() % (1u << 25)) - (1 << 24);
    for (int type : {int(FT_LP12), int(FT_BP24), 58, 69}) {
        EXPECT_EQ(run(params(type, 0x7fffffff, 20000), x), run(params(type, 1 << 24, 20000), x)) << int(type);
        EXPECT_EQ(run(params(type, -5000000, 20000), x), run(params(type, 0, 20000), x)) << int(type);
        // The top of the range is fs / 2 already: a cutoff just below it is a different filter.
        EXPECT_NE(run(params(type, 0xe00000, 20000), x), run(params(type, 1 << 24, 20000), x)) << int(type);
    }
}

TEST(Svf, NotchesIgnoreFatWhereSinglesCompensateWithIt) {
    std::mt19937 random(9);
    std::vector<int32_t> x(1024);
    for (int32_t& v : x) v = int32_t(random() % (1u << 24)) - (1 << 23);
    for (uint8_t type : {FT_NOTCH12, FT_NOTCH24})
        EXPECT_EQ(run(params(type, 0x900000, 40000, 0), x), run(params(type, 0x900000, 40000, 65535), x)) << int(type);
    for (uint8_t type : {FT_LP12, FT_HP24, FT_BP12, FT_PEAK24})
        EXPECT_NE(run(params(type, 0x900000, 40000, 0), x), run(params(type, 0x900000, 40000, 65535), x)) << int(type);
    // At FAT 0 the level falls as 1 / (1 + 4 R) with the resonance R; full FAT keeps unity.
    const double fc = cutoff_hz(0x900000);
    const double r = 40000 / 65535.0;
    EXPECT_NEAR(measured_db(params(FT_LP12, 0x900000, 40000, 0), fc / 16), 20 * std::log10(1 / (1 + 4 * r)), 0.3);
    EXPECT_NEAR(measured_db(params(FT_LP12, 0x900000, 40000, 65535), fc / 16), 0, 0.3);
}

TEST(Svf, ChangingTypeWithinTheFamilyKeepsTheIntegrators) {
    const std::vector<int32_t> x = sine(200, 0.5, 2048);
    SvfState s{};
    run(params(FT_LP24, 0x900000, 30000), x, &s);
    SvfStage before[2];
    std::memcpy(before, s.stage, sizeof before);
    ASSERT_NE(before[0].low, 0);
    for (int type : {int(FT_HP12), 57, 70, int(FT_LP6)}) {
        svf_setup(s, params(type, 0x900000, 30000));
        EXPECT_EQ(std::memcmp(before, s.stage, sizeof before), 0) << int(type);
    }
    EXPECT_EQ(s.type, FT_LP12) << "a modelled type runs as LP 12 in this family";
    svf_reset(s);
    for (const SvfStage& st : s.stage) EXPECT_EQ(st.low | st.band | st.high | st.notch, 0);
}

TEST(Svf, MorphWeightsJumpOnATypeChangeAndGlideOtherwise) {
    SvfState s{};
    std::vector<int32_t> x(16, 0);
    svf_setup(s, params(68, 0x900000, 0, 0));  // "L/B/H 12" at FAT 0: all low-pass
    EXPECT_EQ(s.weight[0], 1 << 30);
    svf_setup(s, params(68, 0x900000, 0, 65535));  // to all high-pass: glides
    svf_process(s, x.data(), 16);
    EXPECT_GT(s.weight[0], 1 << 29);
    EXPECT_GT(s.weight[2], 0);
    svf_setup(s, params(70, 0x900000, 0, 65535));  // another morph: jumps
    EXPECT_EQ(s.weight[2], 1 << 30);
    EXPECT_EQ(s.weight[0], 0);
}

TEST(Svf, MorphsAtTheirEndsAreTheirResponses) {
    // A morph at one end of FAT is the single type of that response (all run at unity input
    // gain at RES 0); "L/P/H 24" takes the first stage's high-pass away, so its top end is HP 24
    // upside down.
    std::mt19937 random(13);
    std::vector<int32_t> x(2048);
    for (int32_t& v : x) v = int32_t(random() % (1u << 24)) - (1 << 23);
    const struct { int morph; uint16_t fat; int single; int sign; } cases[] = {
        {68, 0, FT_LP12, 1}, {68, 65535, FT_HP12, 1}, {72, 65535, FT_HP12, 1}, {69, 0, FT_LP24, 1},
        {73, 65535, FT_HP24, 1}, {71, 0, FT_LP24, 1}, {71, 65535, FT_HP24, -1},
    };
    for (const auto& c : cases) {
        const std::vector<int32_t> morph = run(params(c.morph, 0x900000, 0, c.fat), x);
        const std::vector<int32_t> single = run(params(c.single, 0x900000), x);
        for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(morph[i], c.sign * single[i], 4) << "type " << c.morph << " at " << i;
    }
}

TEST(Svf, DualAtItsHighestFatStaysBoundedAndFollowsFat) {
    // FAT's note reaches 128 at most, below fs / 2; the second stage is limited like the cutoff.
    std::mt19937 random(11);
    std::vector<int32_t> x(4096);
    for (int32_t& v : x) v = int32_t(random() % (1u << 26)) - (1 << 25);
    for (uint8_t type = FT_DUAL_FIRST; type <= FT_DUAL_LAST; ++type) {
        const std::vector<int32_t> y = run(params(type, 0x7fffffff, 65535, 65535, 65535), x);
        for (int32_t v : y) ASSERT_LT(std::abs(v), 8 << 24) << int(type);
    }
    // "L+H 12": the low-pass at the cutoff, then the high-pass at FAT's note 128 x FAT / 65536.
    const uint16_t fat = 0x6000;  // note 48: 131 Hz
    const double hz = 440.0 * std::pow(2.0, (128.0 * fat / 65536.0 - 69.0) / 12.0);
    EXPECT_NEAR(measured_db(params(56, 1 << 24, 0, fat), hz), 20 * std::log10(0.5), 0.75);
    EXPECT_NEAR(measured_db(params(56, 1 << 24, 0, fat), 8 * hz), 0, 0.75);
}

}  // namespace
