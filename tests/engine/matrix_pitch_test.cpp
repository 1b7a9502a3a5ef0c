// Matrix pitch: semitone and octave sums keep whole steps, the fine sum stays within a semitone,
// and the pitch bend moves a note by its bend range.
#include <cmath>

#include "engine/matrix_outputs.h"
#include "engine/matrix_sources.h"
#include "engine_fixture.h"
#include "fourier.h"
#include "matrix_test_support.h"
#include "synth/edit_state.h"

namespace {

// The step rules are checked on plain numbers, by calling osc_pitch_mod_q24 and bend_step
// directly. The bend range is checked on sound: a note is rendered through the engine and its
// frequency measured. This is the sample rate in Hz, about 44117.6, that turns samples into
// frequencies.
constexpr double kRate = 750000.0 / 17.0;
constexpr double kQ24 = 16777216.0;

// The pitch modulation of oscillator A in semitones for one sum on destination d.
double semitones_for(const uint8_t* patch, int32_t d, int32_t sum) {
    int32_t sums[DEST_COUNT] = {};
    sums[d] = sum;
    // The result counts octaves in Q24, so 1 << 24 is 12 semitones. All other sums are 0, which
    // leaves destination d alone to move the pitch.
    return osc_pitch_mod_q24(patch, 0, sums, 0) * 12.0 / kQ24;
}

TEST(MatrixPitch, SemitoneAndOctaveSumsMoveInWholeStepsAndFineStaysWithinASemitone) {
    std::vector<uint8_t> patch = matrix_test::patch_with({});
    struct Knobs { int semi, fine; };
    for (const Knobs k : {Knobs{0, 0}, Knobs{5, 40}, Knobs{-12, -100}, Knobs{12, 100}}) {
        SCOPED_TRACE(k.semi);
        // The knob is a signed byte kept in an unsigned one: -12 is stored as 244.
        patch[param_offset(A_SEMI)] = uint8_t(int8_t(k.semi));
        patch[param_offset(A_FINE)] = uint8_t(int8_t(k.fine));
        double semi_low = 0, semi_high = 0, fine_low = 0, fine_high = 0;
        for (int32_t step = 0; step <= 128; ++step) {
            // Even steps are multiples of 1024 and include both ends, -65536 and 65536. Odd steps
            // are moved down by 331, so rounding is also tested away from round numbers.
            const int32_t sum = -ONE_Q16 + step * 1024 - (step % 2) * 331;  // the ends and odd points between
            const double semis = semitones_for(patch.data(), DEST_A_SEMI, sum);
            EXPECT_NEAR(semis, std::round(semis), 1e-5) << "whole semitones only, at sum " << sum;
            // The limit applies to knob and modulation together: with the knob at 12 the matrix
            // can add nothing, but can take away 24.
            EXPECT_GE(semis + k.semi, -12.0 - 1e-5);
            EXPECT_LE(semis + k.semi, 12.0 + 1e-5) << "the knob's own range bounds the steps";
            semi_low = std::fmin(semi_low, semis);
            semi_high = std::fmax(semi_high, semis);
            const double octaves = semitones_for(patch.data(), DEST_A_OCT, sum) / 12.0;
            EXPECT_NEAR(octaves, std::round(octaves), 1e-6) << "whole octaves only, at sum " << sum;
            const double fine = semitones_for(patch.data(), DEST_A_FINE, sum);
            // The fine knob is in cents, so 40 is 0.4 semitones.
            const double around = fine + k.fine / 100.0;
            EXPECT_LE(std::fabs(around), 1.0 + 1e-6) << "fine stays within a semitone of the note, at sum " << sum;
            fine_low = std::fmin(fine_low, around);
            fine_high = std::fmax(fine_high, around);
        }
        EXPECT_NEAR(semi_high - semi_low, 24.0, 1e-5) << "the whole range of the semitone knob is reachable";
        EXPECT_NEAR(fine_low, -1.0, 1e-5);
        EXPECT_NEAR(fine_high, 1.0, 1e-5);
    }
}

TEST(MatrixBendSmoother, ClosesAThirtySecondOfTheGapPerSubBlockThenJumps) {
    struct Row { int32_t from, to; };
    // The rows cover full swings both ways and small gaps. 100 to 131 is a gap of 31 and closes at
    // once; -5 to -40 is -35, so it moves by -1 until the gap is -31 and then jumps.
    for (const Row r : {Row{0, 32767}, Row{32767, -32768}, Row{100, 131}, Row{-5, -40}}) {
        SCOPED_TRACE(r.to);
        int32_t b = r.from, steps = 0;
        while (b != r.to && steps < 1000) {
            const int32_t gap = r.to - b;
            const int32_t next = bend_step(b, r.to);
            // The division truncates towards 0, so a gap below 32 would give a step of 0 and never
            // close. That is why the rest is jumped.
            if (gap >= 32 || gap <= -32) EXPECT_EQ(next - b, gap / 32);
            else EXPECT_EQ(next, r.to) << "a gap below 32 closes at once";
            b = next;
            ++steps;
        }
        EXPECT_EQ(b, r.to);
        EXPECT_LT(steps, 300) << "a full swing settles in about a tenth of a second";
    }
}

using MatrixBend = Engine;

// The strongest frequency of x within a semitone each way of hz.
double peak_near(const std::vector<float>& x, double hz) {
    double best = 0, best_hz = 0;
    // The grid is 0.025 % of hz, finer than the 0.04 % tolerance of the caller.
    for (double f = hz * 0.94; f <= hz * 1.06; f += hz / 4000) {
        const double m = spectrum::tone(x, f, kRate);
        if (m > best) best = m, best_hz = f;
    }
    return best_hz;
}

TEST_F(MatrixBend, FullBendMovesTheNoteByEachBendRange) {
    struct Row { int choice; double semitones; };
    const Row rows[] = {{0, 0}, {1, 2}, {2, 7}, {3, 12}, {4, 24}, {5, 2}};
    for (const Row& r : rows) {
        for (int bend : {16383, 0}) {
            SCOPED_TRACE(r.choice * 100000 + bend);
            start_on_default_sound();
            // A table with a single partial has one spectral peak, so the search cannot settle on
            // a harmonic.
            use_own_table({{0, 255}});
            edit().settings[param_offset(BEND_RANGE)] = r.choice;
            sp_controller(2, bend);
            sw_note(57, 1);
            left(8192);  // the bend smoother settles
            // The upward end is 32767 / 32768, slightly short of the full range, while the
            // downward end is exact. From 220 Hz with a range of 12, bend 0 gives 110 Hz and 16383
            // just under 440 Hz.
            const double top = (bend ? 32767.0 : -32768.0) / 32768.0;
            const double want = 220.0 * std::pow(2.0, r.semitones * top / 12.0);
            EXPECT_NEAR(peak_near(left(16384), want), want, want * 4e-4);
        }
    }
}

// The wheel's centre from MIDI (8192) is the bend at rest: the sound is the one of no bend call.
TEST_F(MatrixBend, CentredWheelBendsNothing) {
    auto render_note = [this](bool centre_call) {
        start_on_default_sound();
        use_own_table({{0, 255}});
        // The widest range of the rows above, 24 semitones, makes even a small error in the centre
        // audible in the samples.
        edit().settings[param_offset(BEND_RANGE)] = 4;
        if (centre_call) sp_controller(2, 8192);
        sw_note(57, 1);
        return left(8192);
    };
    // Compares sample by sample with no tolerance, so the centre has to map to exactly 0.
    EXPECT_EQ(render_note(true), render_note(false));
}

}  // namespace
