// The matrix in the running engine: sources reaching their destinations, the LFOs' own rate a
// sub-block late, envelope times at note-on, moving LFOs, the effects' copy and smoothed knobs.
#include <algorithm>
#include <cmath>

#include "engine/modulation.h"
#include "engine/render.h"
#include "engine/voice_engine.h"
#include "engine_fixture.h"
#include "fixed.h"
#include "lfo/lfo.h"
#include "matrix_test_support.h"
#include "engine/mpe_channels.h"
#include "synth/fx_switch.h"

namespace {

using matrix_test::put_knob;
using matrix_test::Slot;

// The tests load matrix slots into the running engine, render short stretches and compare the
// destination sums, LFO phases, envelope lengths, effect parameters or sound with values worked
// out from slot amount and source value. Knobs written straight into the edit image come before
// play(), whose publish sends them out together with the slots. Tests that loop over rows restart
// from the default sound, so that no row inherits notes or controllers from the one before.
constexpr int16_t kFull = 32767;

class Matrix : public Engine {
public:
    static void play(const std::vector<Slot>& slots) {
        matrix_test::edit_slots(slots);
        sw_publish();
    }
    // What a slot of amount a adds from a source at v (Q24).
    static int32_t reach(int32_t a, int64_t v) { return int32_t((a * v) >> 23); }
    // Scales 0..127 to Q24, rounding down: 64 gives 8454660 and 127 exactly 1 << 24. A larger n
    // would overflow the shift.
    static int32_t of_127(int32_t n) { return (n << 24) / 127; }
};

TEST_F(Matrix, PerformanceSourcesReachTheirDestinations) {
    struct Row {
        const char* name;
        uint8_t source;
        void (*act)();
        int32_t value_q24;
    };
    // The 14-bit controller values are widened to 16 bits by repeating their top two bits: 8192
    // becomes 8192 * 4 + 2 = 32770. A full wheel becomes 65535 and expands to 0xffffff, one less
    // than the ONE_Q24 of velocity 127.
    const Row rows[] = {
        {"velocity 127", SRC_VELOCITY, [] { sp_note_on(60, 127); }, ONE_Q24},
        {"velocity 40", SRC_VELOCITY, [] { sp_note_on(60, 40); }, of_127(40)},
        {"note 96", SRC_NOTE, [] { sp_note_on(96, 100); }, of_127(96)},
        {"mod wheel full", SRC_MOD_WHEEL, [] { sp_controller(0, 16383); }, 0xffffff},
        {"mod wheel half", SRC_MOD_WHEEL, [] { sp_controller(0, 8192); }, int32_t(expand_24(8192 * 4 + 2))},
        {"aftertouch", SRC_AFTERTOUCH, [] { sp_controller(1, 4096); }, int32_t(expand_24(4096 * 4 + 1))},
        {"macro 3", SRC_MACRO1 + 2, [] { sw_set_value(MACRO3, 30000); sw_publish(); }, int32_t(expand_24(30000))},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        start_on_default_sound();
        // One source feeds two slots of opposite sign, so each row checks a positive and a
        // negative sum: velocity 127 gives 65534 and -32768.
        play({{r.source, DEST_B_LEVEL, kFull}, {r.source, DEST_RES, -16384}});
        r.act();
        sw_render(64);
        EXPECT_EQ(modulation_last_sum(DEST_B_LEVEL), reach(kFull, r.value_q24));
        EXPECT_EQ(modulation_last_sum(DEST_RES), reach(-16384, r.value_q24));
        EXPECT_EQ(modulation_last_sum(DEST_CUTOFF), 0) << "a destination no slot targets stays at 0";
    }
}

TEST_F(Matrix, AnLfoOnItsOwnRateTakesEffectOneSubBlockLate) {
    uint8_t* image = edit().image;
    put_knob(image, L1_RATE, 0);  // stopped unless the matrix moves it
    image[param_offset(L1_SYNC)] = 0;
    image[param_offset(L1_MODE)] = LFO_FREE;
    // With start, peak and end all at the top, the LFO gives a value above 0 even while it stands
    // still. From rate 0 it could not get moving otherwise.
    put_knob(image, L1_START, 65535);
    put_knob(image, L1_PEAK, 65535);
    put_knob(image, L1_END, 65535);
    put_knob(image, L1_SMOOTH, 0);
    play({{SRC_LFO1, DEST_LFO1_RATE, kFull}, {SRC_LFO1, DEST_CUTOFF, 100}});
    const uint32_t start = modulation_lfo_phase(0);
    sw_render(SUB_BLOCK);
    // An LFO that sets its own rate is a loop. It is resolved by using the sum of one sub-block as
    // the rate of the next.
    EXPECT_EQ(modulation_lfo_phase(0), start) << "the first sub-block runs at the unmodulated rate 0";
    const int32_t sum = modulation_last_sum(DEST_LFO1_RATE);
    ASSERT_GT(sum, 0);
    sw_render(SUB_BLOCK);
    // The rate knob is 0, so the sum alone is the rate. The unsigned phase may wrap, and the
    // expected value wraps with it.
    EXPECT_EQ(modulation_lfo_phase(0), start + SUB_BLOCK * lfo_increment(uint16_t(sum), false, 0))
        << "the second runs at the rate the first sub-block's sum set";
}

TEST_F(Matrix, VelocitySetsEachNotesAttackTimeAtItsNoteOn) {
    put_knob(edit().image, E1_ATTACK, 0x8000);
    play({{SRC_VELOCITY, DEST_ENV1_ATTACK, 8192}});
    sp_note_on(60, 20);
    sw_render(SUB_BLOCK);
    sp_note_on(64, 120);
    sw_render(SUB_BLOCK);
    const Voice* voices = voice_engine().voices;
    for (int32_t i = 0; i < 2; ++i) {
        const int32_t velocity = i == 0 ? 20 : 120;
        SCOPED_TRACE(velocity);
        ASSERT_EQ(voices[i].env1.stage, ENV_ATTACK);
        // Velocity 20 adds 2580 to the knob and velocity 120 adds 15480, giving 35348 and 48248.
        // The first note is checked after the second has changed the velocity source, so its
        // length must have been fixed at its own note-on.
        EXPECT_EQ(voices[i].env1.segment.length, env_time_samples(uint16_t(0x8000 + reach(8192, of_127(velocity)))));
    }
}

TEST_F(Matrix, VelocitySetsTheStartPhaseOfAFreshNote) {
    // B runs beside A at the same pitch from its unmodulated knob, so the two phases stay apart by
    // what the modulation added to A's start.
    for (int32_t p : {A_PHASE, B_PHASE}) put_knob(edit().image, p, 1000);
    // A random start offset would hide the difference that the modulation makes.
    for (int32_t p : {A_RAND, B_RAND}) put_knob(edit().image, p, 0);
    put_knob(edit().image, B_LEVEL, 40000);
    play({{SRC_VELOCITY, DEST_A_PHASE, 8192}});
    for (int32_t velocity : {1, 64, 127}) {
        SCOPED_TRACE(velocity);
        sw_panic();
        // The comma renders a block before each test of the stage. The voice has to reach idle,
        // because only then is the next note a fresh one that takes a new start phase.
        while (sw_render(128), voice_engine().voices[0].env1.stage != ENV_IDLE) {
        }
        sp_note_on(60, velocity);
        sw_render(SUB_BLOCK);
        const OscVoiceState& osc = voice_engine().voices[0].osc;
        // The sum is in 16-bit units and the phase in 32-bit ones. Velocity 127 gives 16384, and
        // shifted by 16 that is 0x40000000, a quarter of a cycle. The unsigned subtraction stays
        // right when a phase wraps.
        EXPECT_EQ(osc.phase[0][0] - osc.phase[1][0], uint32_t(reach(8192, of_127(velocity))) << 16);
    }
}

// The per-sub-block values of a rendered stretch: the lowest and highest of each.
struct Span {
    // Starting inside out makes the first add() set both ends. width() needs at least one value,
    // since the initial difference overflows.
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    void add(int32_t v) { lo = std::min(lo, v), hi = std::max(hi, v); }
    int32_t width() const { return hi - lo; }
};

TEST_F(Matrix, AnUnsmoothedLfoSweepsWavetablePositionAndCutoffAndTheSoundWithThem) {
    uint8_t* image = edit().image;
    put_knob(image, L1_RATE, 0x6000);  // about 2 Hz
    image[param_offset(L1_SYNC)] = 0;
    image[param_offset(L1_MODE)] = LFO_FREE;
    put_knob(image, L1_SMOOTH, 0);
    put_knob(image, A_POS, 0);
    std::vector<std::pair<int, int>> saw;
    // The partials fall as 1/n (255, 127, 85 and so on), which leaves plenty of high content for
    // the moving cutoff to remove.
    for (int h = 0; h < 24; ++h) saw.push_back({h, 255 / (h + 1)});
    use_own_table(saw);
    put_u32(image + param_offset(CUTOFF), 0x600000);
    const std::vector<Slot> slots = {{SRC_LFO1, DEST_A_POS, kFull}, {SRC_LFO1, DEST_CUTOFF, kFull}};
    // The brightness of a window: the energy of the sample-to-sample differences over the energy.
    auto brightness_span = [](const std::vector<float>& x) {
        double lo = 1e9, hi = 0;
        // Only whole windows count and a shorter rest is dropped. A silent window would divide 0
        // by 0, so the note has to be sounding throughout.
        for (size_t w = 0; w + 2048 <= x.size(); w += 2048) {
            double e = 0, d = 0;
            for (size_t i = w + 1; i < w + 2048; ++i) e += x[i] * x[i], d += (x[i] - x[i - 1]) * (x[i] - x[i - 1]);
            lo = std::min(lo, d / e), hi = std::max(hi, d / e);
        }
        // The ratio of the brightest window to the darkest: close to 1 for a steady tone, large
        // for a sweep.
        return hi / lo;
    };
    sw_note(48, 1);
    left(4096);
    // The same held note is measured before the slots are loaded, so any later change in
    // brightness is the matrix's doing.
    const double still = brightness_span(left(32768));
    play(slots);
    left(4096);
    Span pos, cutoff;
    std::vector<float> x;
    // 256 blocks of 128 are 32768 samples, as long as the steady stretch above. At about 44.1 kHz
    // that is 0.74 s, more than one full turn of the 2 Hz LFO.
    for (int b = 0; b < 256; ++b) {
        const std::vector<float> part = left(128);
        x.insert(x.end(), part.begin(), part.end());
        pos.add(render_state().mod.sub[0].osc.pos[0]);
        cutoff.add(render_state().mod.sub[0].filter.cutoff);
    }
    EXPECT_GT(pos.width(), 50000) << "the position sweeps most of the table";
    EXPECT_GT(cutoff.width(), 0x800000) << "the cutoff sweeps half its range";
    EXPECT_LT(still, 1.2) << "without the matrix the tone holds";
    EXPECT_GT(brightness_span(x), 3.0) << "with it the tone opens and closes";
}

TEST_F(Matrix, ReverbDecayDestinationSparesTheDecayInPlateMode) {
    struct Row { uint8_t mode; bool decay_moves; };
    for (const Row r : {Row{1, false}, Row{2, true}}) {
        SCOPED_TRACE(int(r.mode));
        start_on_default_sound();
        edit().image[param_offset(REVERB_MODE)] = r.mode;
        put_knob(edit().image, MACRO1, 65535);
        play({{SRC_MACRO1, DEST_REV_DECAY, 16384}});
        sw_render(32);
        const FxParams& fx = modulation_fx_params();
        // A full macro is 0xffffff and not 1 << 24, so half an amount sums to 32767 instead of
        // 32768.
        const int32_t sum = reach(16384, 0xffffff);
        auto at = [&](int32_t p) { return int32_t(get_u16(fx.image + param_offset(p))); };
        auto own = [](int32_t p) { return int32_t(get_u16(default_image() + param_offset(p))); };
        EXPECT_EQ(at(REVERB_DAMP), std::min(own(REVERB_DAMP) + sum, 65535));
        // The damping moves in both modes by the same sum, while the decay stays at its own knob
        // in mode 1.
        EXPECT_EQ(at(REVERB_DECAY), r.decay_moves ? std::min(own(REVERB_DECAY) + sum, 65535) : own(REVERB_DECAY));
        EXPECT_EQ(fx.modulated_types, 1u << FX_REVERB);
        EXPECT_EQ(at(REVERB_MIX), own(REVERB_MIX)) << "other parameters are copied as they are";
    }
}

TEST_F(Matrix, ChaosTwoReachesTheMatrixClampedFromTheStateTheReadoutShows) {
    put_knob(edit().image, CHAOS2_RATE, 65535);
    play({{SRC_CHAOS2_X, DEST_CUTOFF, 100}, {SRC_CHAOS2_Y, DEST_RES, 100}});
    int32_t at_edges = 0;
    for (int b = 0; b < 2000; ++b) {
        sw_render(SUB_BLOCK);
        const int32_t* src = modulation_sources();
        const ChaosState& shown = modulation_chaos(1);
        ASSERT_EQ(src[SRC_CHAOS2_X], chaos_x_q24(shown));
        ASSERT_EQ(src[SRC_CHAOS2_Y], chaos_y_q24(shown));
        for (int32_t v : {src[SRC_CHAOS2_X], src[SRC_CHAOS2_Y]}) {
            ASSERT_GE(v, 0);
            ASSERT_LE(v, ONE_Q24);
            // Counts the values sitting exactly on an end. If there were none, the range checks
            // would hold without any clamp.
            at_edges += v == 0 || v == ONE_Q24;
        }
    }
    EXPECT_GT(at_edges, 0) << "the scaling does reach past the ends, where the clamp holds it";
}

TEST_F(Matrix, AWavetablePositionChangeGlidesInEvenWithoutASlot) {
    sw_note(60, 1);
    sw_render(128);
    ASSERT_EQ(render_state().mod.sub[7].osc.pos[0], 0);
    sw_set_value(A_POS, 65535);
    sw_publish();
    int32_t last = 0;
    int32_t moving = 0;
    // The block limit keeps a stuck glide from looping forever; it then fails on the final
    // position.
    for (int b = 0; b < 32 && last < 65535; ++b) {
        sw_render(128);
        for (int32_t j = 0; j < SUB_BLOCKS; ++j) {
            const int32_t pos = render_state().mod.sub[j].osc.pos[0];
            ASSERT_GE(pos, last) << "the position only moves towards the new knob";
            // Counts only steps that land strictly between the old and the new knob, so a single
            // jump to 65535 would count 0.
            moving += pos > last && pos < 65535;
            last = pos;
        }
    }
    EXPECT_EQ(last, 65535);
    EXPECT_GT(moving, 8) << "the change is spread over many sub-blocks";
}

// The input must not be empty, or this divides 0 by 0.
double rms(const std::vector<float>& x) {
    double e = 0;
    for (float v : x) e += double(v) * v;
    return std::sqrt(e / double(x.size()));
}

TEST_F(Matrix, AmpFromAMacroAndFromAVoicesPressureScalesTheLevel) {
    struct Row {
        const char* name;
        Slot slot;
        int32_t macro, pressure;
        double gain;  // the level against the sound without the slot
    };
    // The gains follow 1 + sum / 32768. Amount 16384 with the macro at its top sums to 32767,
    // about twice the level, and with the macro at 0 it changes nothing. A bipolar slot pulls down
    // at the bottom as far as it lifts at the top, so a source at 0 cancels the level.
    const Row rows[] = {
        {"macro at the top doubles", {SRC_MACRO1, DEST_AMP, 16384}, 65535, 0, 2.0},
        {"macro at 0 leaves the level", {SRC_MACRO1, DEST_AMP, 16384}, 0, 0, 1.0},
        {"bipolar macro at 0 silences", {SRC_MACRO1, DEST_AMP, kFull, true}, 0, 0, 0.0},
        {"full pressure doubles the voice", {SRC_MPE_Z, DEST_AMP, kFull, true}, 0, 127, 2.0},
        {"no pressure silences the voice", {SRC_MPE_Z, DEST_AMP, kFull, true}, 0, 0, 0.0},
    };
    auto level = [](const std::vector<Slot>& slots, int32_t macro, int32_t pressure) {
        start_on_default_sound();
        put_knob(edit().image, MACRO1, macro);
        put_knob(edit().image, A_LEVEL, 16384);
        // Set before the note starts, because a note on channel 0 keeps the pressure it took at
        // its start.
        mpe_channel_set(render_state().mpe, 0, MPE_PRESSURE, pressure);
        play(slots);
        sw_note(57, 1);
        // The first 8192 samples are thrown away so that the attack and the smoothing are over
        // before the level is measured.
        left(8192);
        return rms(left(8192));
    };
    const double reference = level({}, 0, 0);
    ASSERT_GT(reference, 1e-3);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_NEAR(level({r.slot}, r.macro, r.pressure) / reference, r.gain, 0.02);
    }
}

}  // namespace
