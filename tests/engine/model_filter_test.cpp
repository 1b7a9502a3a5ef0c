// The modelled filter types: levels at and beyond the cutoff, bounded output at full resonance,
// the delay-memory types' behaviour with and without memory, type changes and coefficient copies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "filterx/model_dirty.h"
#include "filterx/model_filter.h"
#include "fourier.h"
#include "model_filter_support.h"

namespace {

using namespace model_test;

// The expected numbers follow from the count of one-pole stages: each takes 3 dB at the cutoff and
// 6 dB per octave beyond it, so four stages give -12 and -24.
TEST(ModelFilter, OnePolesAndLowLaddersMeetTheCutoffAndFallAtTheirSlopes) {
    struct Case {
        uint8_t type;
        double at_cutoff_db;  // level at the nominal cutoff
        double probe_hz;      // an octave step far from the cutoff on the stop side
        double slope_db;      // level change over that octave (away from the cutoff)
    };
    const Case cases[] = {
        {FT_LP6, -3.0, 4000, -6.0},
        {FT_HP6, -3.0, 125, -6.0},
        {FT_MG_LOW6, -3.0, 4000, -6.0},
        {FT_MG_LOW6 + 1, -6.0, 4000, -12.0},
        {FT_MG_LOW6 + 2, -9.0, 4000, -18.0},
        {FT_MG_LOW24, -12.0, 4000, -24.0},
    };
    const int32_t cutoff = cutoff_for(1000);
    for (const Case& c : cases) {
        const FilterParams p = params(c.type, cutoff);
        EXPECT_NEAR(gain_db(p, 1000), c.at_cutoff_db, 0.5) << "type " << int(c.type);
        // The second probe lies an octave further into the stop band: 62.5 Hz for the high pass,
        // 8000 Hz for the others. The slope is the difference of two gains, so a constant level
        // error cancels out.
        const double away = c.type == FT_HP6 ? c.probe_hz / 2 : c.probe_hz * 2;
        // Beyond 4 kHz the twice-fed stages' decimation adds its own fall; allow for it.
        EXPECT_NEAR(gain_db(p, away) - gain_db(p, c.probe_hz), c.slope_db, 1.2) << "type " << int(c.type);
    }
}

TEST(ModelFilter, LowLadderSelfOscillatesAtFullResonanceAndFatRestoresThePassBand) {
    const int32_t cutoff = cutoff_for(1000);
    // The sine goes in at 0.05, so 12 dB means about 0.2 coming out at 1 kHz. Without resonance
    // the same ladder gives -12 dB there, and the filter's own oscillation near the cutoff counts
    // as gain in this measurement.
    EXPECT_GT(gain_db(params(FT_MG_LOW24, cutoff, 65535), 1000), 12.0);
    // 100 Hz lies far below the cutoff, so a loss there comes from the feedback and not from the
    // slope.
    EXPECT_LT(gain_db(params(FT_MG_LOW24, cutoff, 52000), 100), -6.0) << "feedback takes the pass band away";
    EXPECT_NEAR(gain_db(params(FT_MG_LOW24, cutoff, 52000, 0, 65535), 100), 0.0, 1.0) << "FAT gives it back";
}

TEST(ModelFilter, EveryTypeStaysBoundedAtFullResonance) {
    static int16_t pool[kPool];
    for (uint8_t type : modelled_types())
        for (int32_t cutoff : {0, 0x800000, 0x1000000})
            for (uint16_t drive : {uint16_t(0), uint16_t(65535)}) {
                // A fresh state for each combination, so that a loud run cannot ring on into the
                // next one's peak.
                ModelFilterState s;
                model_init(s, MODEL_LEFT);
                model_assign_memory(s, pool, kPool);
                // Full-scale noise (the voice filter's halved samples reach +-2^26), a slow saw, then silence.
                std::vector<int32_t> x = noise(1600, 1 << 26, type);
                // The saw climbs from -2^26 to just under 2^26 every 400 samples, about 110 Hz,
                // for 20 periods. The 6400 zeros after it let a resonance that grows by itself
                // show up without any input.
                for (int32_t i = 0; i < 14400; ++i) x.push_back(i < 8000 ? (i % 400) * ((1 << 27) / 400) - (1 << 26) : 0);
                run(s, params(type, cutoff, 65535, drive, 65535), x);
                int64_t peak = 0;
                // The 64-bit absolute value matters because the lowest int32_t has no positive
                // counterpart in 32 bits.
                for (int32_t v : x) peak = std::max<int64_t>(peak, std::llabs(v));
                // The MG LADDER may reach 32.0; every other type stays within a few times full scale.
                const double limit = type == FT_MG_LADDER ? 33.0 : 4.0;
                EXPECT_LE(double(peak) / kOne, limit) << "type " << int(type) << " cutoff " << cutoff << " drive " << drive;
            }
}

bool needs_memory(uint8_t type) { return filter_uses_memory(type); }

TEST(ModelFilter, MemoryTypesPassSamplesUnchangedWithoutEnoughMemory) {
    static int16_t pool[kPool];
    const std::vector<int32_t> input = noise(512, 1 << 25, 3);
    for (uint8_t type : modelled_types()) {
        if (!needs_memory(type)) continue;
        // None at all; and for the delay networks less than their 64-sample layout needs.
        const bool network = type == FT_ALLPASSES || type == FT_REVERB;
        // 63 and 8 are each one sample short of the smallest memory that works, 64 for the
        // networks and 9 for the others, which are tried below.
        for (int32_t length : {0, network ? 63 : 8}) {
            ModelFilterState s;
            model_init(s, MODEL_LEFT);
            model_assign_memory(s, length ? pool : nullptr, length);
            std::vector<int32_t> x = input;
            // Resonance, drive, FAT and a partial mix are all set, so any processing would alter
            // the samples; equality means that the type was bypassed altogether and not just run
            // without its delay.
            run(s, params(type, cutoff_for(500), 40000, 65535, 30000, 40000), x);
            EXPECT_EQ(x, input) << "type " << int(type) << " memory " << length;
        }
        // Just enough memory: the type filters.
        ModelFilterState s;
        model_init(s, MODEL_LEFT);
        model_assign_memory(s, pool, network ? 64 : 9);
        std::vector<int32_t> x = input;
        run(s, params(type, cutoff_for(500), 40000, 65535, 30000, 40000), x);
        EXPECT_NE(x, input) << "type " << int(type);
    }
    // FRENCH LP outside the voice filter runs in the first 1024 samples of its memory.
    for (int32_t length : {0, 1023}) {
        ModelFilterState s;
        // MODEL_OTHER selects the use outside the voice filter, where 1023 samples are one too
        // few.
        model_init(s, MODEL_OTHER);
        model_assign_memory(s, length ? pool : nullptr, length);
        std::vector<int32_t> x = input;
        run(s, params(FT_FRENCH_LP, cutoff_for(500), 40000, 65535), x);
        EXPECT_EQ(x, input) << "memory " << length;
    }
}

TEST(ModelFilter, DelayLayoutFitsItsMemory) {
    // The odd step of 97 visits both even and odd lengths, so that rounding in the division into
    // lines is covered.
    for (int32_t length = 64; length <= 40960; length += 97) {
        ModelFilterState s;
        model_init(s, MODEL_OTHER);
        static int16_t pool[40960];
        model_assign_memory(s, pool, length);
        // The last line is taken as the one that ends furthest, so its end stands for that of the
        // whole layout.
        const DelayLine& last = s.layout.line[MODEL_DELAY_LINES - 1];
        ASSERT_LE(last.start + last.size, length) << length;
        ASSERT_GE(last.size, 2) << length;
        // The longest comb delay stays 4 samples below the memory length: 300 samples allow 296.
        // From a length of 32771 on, the cap of 32767 holds.
        EXPECT_EQ(s.layout.comb_longest, std::min(length - 4, 32767));
    }
}

// The sample after an impulse at which a flanger's delayed copy peaks.
int32_t flanger_echo(int32_t memory_length, int32_t cutoff) {
    static int16_t pool[kPool];
    ModelFilterState s;
    model_init(s, MODEL_OTHER);
    model_assign_memory(s, pool, memory_length);
    const FilterParams p = params(FT_FLANGE_FIRST, cutoff, 0, 0, 0, 65535);
    std::vector<int32_t> settle(40000, 0);
    run(s, p, settle);  // the delay glides to its target
    // Long enough for an echo at the longest delay the memory allows, plus some room, so the peak
    // cannot fall outside the search.
    std::vector<int32_t> x(memory_length + 64, 0);
    x[0] = 1 << 23;
    run(s, p, x);
    int32_t at = 2;  // the dry path shows the impulse one sample late
    // Starting at 2 skips the dry impulse, which would otherwise win over the echo. The strict
    // comparison keeps the earliest of equal peaks.
    for (int32_t i = 2; i < int32_t(x.size()); ++i)
        if (std::abs(x[i]) > std::abs(x[at])) at = i;
    return at;
}

// Cutoff 0 is note 0, about 8.18 Hz, and 44118 / 8.18 gives the period of about 5400 samples. That
// would fit into the full pool, so the second check uses a memory of 300 samples to force the
// limit.
TEST(ModelFilter, FlangerDelayIsThePeriodAndHeldAtTheLongestDelay) {
    // 1 kHz: a period of 44.1 samples, read one sample further back.
    EXPECT_NEAR(flanger_echo(kPool, cutoff_for(1000)), kRate / 1000 + 1, 1.0);
    // A period of about 5400 samples in 300 samples of memory: held at 300 - 4.
    EXPECT_NEAR(flanger_echo(300, 0), 296, 1.0);
}

TEST(ModelFilter, CombResonatesAtTheCutoff) {
    static int16_t pool[kPool];
    ModelFilterState s;
    model_init(s, MODEL_OTHER);
    model_assign_memory(s, pool, kPool);
    std::vector<int32_t> x = noise(32768, 1 << 22, 9);
    // 441 Hz has a period of almost exactly 100 samples. Noise feeds all frequencies alike, so a
    // difference between the two tones measured below comes from the comb.
    run(s, params(FT_COMB_FIRST, cutoff_for(441), 62000, 0, 0, 65535), x);
    const std::vector<double> settled(x.begin() + 16384, x.end());
    const double at = spectrum::tone(settled, 441, kRate);
    // 661.5 Hz lies halfway between the first two resonances, 441 and 882 Hz, where a comb passes
    // least.
    const double between = spectrum::tone(settled, 441 * 1.5, kRate);
    EXPECT_GT(at, 4 * between);
}

TEST(ModelFilter, DirtySolvesAtOnceWithoutFeedbackAndStopsAfterFourCorrections) {
    ModelFilterState s;
    model_init(s, MODEL_LEFT);
    std::mt19937 random(5);
    int32_t most = 0;
    for (uint16_t res : {uint16_t(0), uint16_t(65535)}) {
        // One set-up serves all rounds of a resonance value, as only the run state and the input
        // change between them.
        model_setup(s, params(FT_MG_DIRTY, cutoff_for(3000), res, 65535, 65535));
        for (int round = 0; round < 2000; ++round) {
            DirtyRun r;
            // Start values are drawn from -1.0 up to just under 1.0 and the input from -4.0 up to
            // just under 4.0, so the solver also begins far from its answer.
            r.y = int32_t(random() % (2u << 24)) - (1 << 24);
            for (int32_t& st : r.stage) st = int32_t(random() % (2u << 24)) - (1 << 24);
            const int32_t in = int32_t(random() % (8u << 24)) - (4 << 24);
            const DirtySolution sol = dirty_solve(s.coef.dirty, r, in);
            if (res == 0) {
                // No feedback: the first correction lands on the chain's output, the second is nil.
                DirtyRun again = r;
                // Only the starting guess is moved. Without feedback the chain's output does not
                // depend on it, so both solutions must agree within 2 steps of rounding.
                again.y = r.y + 12345;
                EXPECT_LE(sol.corrections, 2);
                EXPECT_NEAR(sol.y, dirty_solve(s.coef.dirty, again, in).y, 2);
            } else {
                EXPECT_LE(sol.corrections, 4);
                // The upper bound alone would also hold for a solver that never needs four
                // corrections; the maximum kept here lets the check at the end show that the limit
                // is reached.
                most = std::max(most, sol.corrections);
            }
        }
    }
    EXPECT_EQ(most, 4) << "some inputs at full resonance use every correction";
}

TEST(ModelFilter, FrenchKeepsSomeFeedbackAtFatZero) {
    ModelFilterState s;
    model_init(s, MODEL_LEFT);
    model_setup(s, params(FT_FRENCH_LP, cutoff_for(500), 0, 0, 0));
    // Feedback is in Q30, so FAT at 0 must leave at least 0.2 and FAT at the top gives exactly
    // 1.0. Resonance is 0 both times, and no samples are run because model_setup alone fills the
    // coefficients.
    EXPECT_GE(s.coef.french.feedback, int32_t(0.2 * (1 << 30)));
    model_setup(s, params(FT_FRENCH_LP, cutoff_for(500), 0, 0, 65535));
    EXPECT_EQ(s.coef.french.feedback, 1 << 30);
}

TEST(ModelFilter, TypeChangeStartsTheNewTypeFromRest) {
    static int16_t pool_a[kPool], pool_b[kPool];
    const std::vector<int32_t> before = noise(3000, 1 << 25, 11), after = noise(2000, 1 << 24, 12);
    // The pairs include changes between two types that both use the delay memory, where samples
    // left behind by the first type could be heard in the second.
    const uint8_t pairs[][2] = {{FT_MG_LOW24, FT_HP6},   {FT_LP6, FT_MG_DIRTY},      {FT_COMB_FIRST, FT_FLANGE_FIRST},
                                {FT_REVERB, FT_ALLPASSES}, {FT_PHASE_LAST, FT_FRENCH_LP}, {FT_BANDREJECT, FT_PHASE_FIRST}};
    for (const auto& pair : pairs) {
        const FilterParams first = params(pair[0], cutoff_for(700), 50000, 20000, 20000);
        const FilterParams second = params(pair[1], cutoff_for(900), 30000, 10000, 40000);
        ModelFilterState used, fresh;
        model_init(used, MODEL_LEFT);
        model_assign_memory(used, pool_a, kPool);
        std::vector<int32_t> x = before;
        run(used, first, x);
        std::vector<int32_t> a = after, b = after;
        // The same state goes on without a new model_init, so the change of type in the parameters
        // alone has to clear what the first type left. The fresh state then gives the exact output
        // to match, sample for sample.
        run(used, second, a);
        model_init(fresh, MODEL_LEFT);
        model_assign_memory(fresh, pool_b, kPool);
        run(fresh, second, b);
        EXPECT_EQ(a, b) << "types " << int(pair[0]) << " to " << int(pair[1]);
    }
}

TEST(ModelFilter, CopyFitsReadLengthsToTheTargetsLines) {
    static int16_t large[kPool], small[400];
    constexpr int16_t kUntouched = 0x5a5a;
    for (uint8_t type : {uint8_t(FT_ALLPASSES), uint8_t(FT_REVERB), uint8_t(FT_COMB_FIRST), uint8_t(FT_FLG_PHS_MINUS)}) {
        ModelFilterState left, right;
        model_init(left, MODEL_LEFT);
        model_init(right, MODEL_RIGHT);
        model_assign_memory(left, large, kPool);
        // The array has 400 samples but only 300 are handed over; the last 100 keep this pattern
        // and reveal a write past the end.
        for (int16_t& v : small) v = kUntouched;
        model_assign_memory(right, small, 300);
        model_setup(left, params(type, 0, 40000));  // the longest period
        // The right state is never set up itself. It gets its type and coefficients from the left
        // one, whose delays were worked out for 20480 samples and must be shortened to fit 300.
        model_copy(right, left);
        EXPECT_EQ(right.type, type);
        if (type == FT_ALLPASSES || type == FT_REVERB)
            for (int32_t k = 0; k < MODEL_DELAY_LINES; ++k) {
                // Makes sure that the copied length really was too long for this line; otherwise
                // the next check would not show any fitting.
                EXPECT_GT(left.coef.network.read[k], right.layout.line[k].size) << "line " << k;
                EXPECT_EQ(right.coef.network.read[k], right.layout.line[k].size - 1) << "line " << k;
            }
        else
            EXPECT_EQ(right.coef.comb.target_q16, 296 << 16);
        std::vector<int32_t> x = noise(4000, 1 << 25, 13);
        // 4000 samples go round the 300-sample memory many times, so that a wrong wrap would have
        // the chance to reach the marked samples.
        model_process(right, x.data(), int32_t(x.size()));
        for (int32_t i = 300; i < 400; ++i) ASSERT_EQ(small[i], kUntouched) << "type " << int(type) << " wrote past its memory";
    }
}

}  // namespace
