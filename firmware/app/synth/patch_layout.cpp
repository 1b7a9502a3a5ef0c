// The patch layouts the lower modules read on their own (envelopes, LFOs, chaos sources, the
// table loader, the additive builder), checked at compile time against params.def.
#include "envelope.h"
#include "lfo/chaos.h"
#include "lfo/lfo.h"
#include "param_table.h"
#include "wavetable/additive_tables.h"
#include "wavetable/table_store.h"

namespace {

// An envelope's eight knobs lie in EnvParam order, two bytes apart, from its attack.
constexpr bool envelope_at(int32_t attack, int32_t hold, int32_t decay, int32_t sustain, int32_t release,
                           int32_t curve_a, int32_t curve_d, int32_t curve_r) {
    // The attack offset is the base, so the whole block may move and still pass, while a knob that
    // changes place or width inside it stops the build.
    return hold == attack + 2 * ENV_P_HOLD && decay == attack + 2 * ENV_P_DECAY &&
           sustain == attack + 2 * ENV_P_SUSTAIN && release == attack + 2 * ENV_P_RELEASE &&
           curve_a == attack + 2 * ENV_P_CURVE_A && curve_d == attack + 2 * ENV_P_CURVE_D &&
           curve_r == attack + 2 * ENV_P_CURVE_R;
}
// Each envelope is checked on its own, so the three blocks need not be adjacent or evenly spaced.
static_assert(envelope_at(OFFSET_E1_ATTACK, OFFSET_E1_HOLD, OFFSET_E1_DECAY, OFFSET_E1_SUSTAIN, OFFSET_E1_RELEASE,
                          OFFSET_E1_CURVE_A, OFFSET_E1_CURVE_D, OFFSET_E1_CURVE_R), "ENV1 knobs");
static_assert(envelope_at(OFFSET_E2_ATTACK, OFFSET_E2_HOLD, OFFSET_E2_DECAY, OFFSET_E2_SUSTAIN, OFFSET_E2_RELEASE,
                          OFFSET_E2_CURVE_A, OFFSET_E2_CURVE_D, OFFSET_E2_CURVE_R), "ENV2 knobs");
static_assert(envelope_at(OFFSET_E3_ATTACK, OFFSET_E3_HOLD, OFFSET_E3_DECAY, OFFSET_E3_SUSTAIN, OFFSET_E3_RELEASE,
                          OFFSET_E3_CURVE_A, OFFSET_E3_CURVE_D, OFFSET_E3_CURVE_R), "ENV3 knobs");

// A field of the four LFOs: at `field` in LFO 1's block, then one stride further for each LFO.
constexpr bool lfo_field_at(int32_t field, int32_t l1, int32_t l2, int32_t l3, int32_t l4) {
    // LFO 1 is pinned to the absolute base and each later LFO to the one before it, so LFO 4's
    // field must lie at LFO_PATCH_BASE + 3 * LFO_PATCH_STRIDE + field. One offset and one stride
    // then reach the same field in all four blocks.
    return l1 == LFO_PATCH_BASE + field && l2 == l1 + LFO_PATCH_STRIDE && l3 == l2 + LFO_PATCH_STRIDE &&
           l4 == l3 + LFO_PATCH_STRIDE;
}
// Each assertion proves just the field it names, so a field added to the LFO block needs a line of
// its own here.
static_assert(lfo_field_at(LFO_AT_RATE, OFFSET_L1_RATE, OFFSET_L2_RATE, OFFSET_L3_RATE, OFFSET_L4_RATE), "LFO RATE");
static_assert(lfo_field_at(LFO_AT_SYNC, OFFSET_L1_SYNC, OFFSET_L2_SYNC, OFFSET_L3_SYNC, OFFSET_L4_SYNC), "LFO BPM");
static_assert(lfo_field_at(LFO_AT_MODE, OFFSET_L1_MODE, OFFSET_L2_MODE, OFFSET_L3_MODE, OFFSET_L4_MODE), "LFO MODE");
static_assert(lfo_field_at(LFO_AT_SKEW, OFFSET_L1_SKEW, OFFSET_L2_SKEW, OFFSET_L3_SKEW, OFFSET_L4_SKEW), "LFO SKEW");
static_assert(lfo_field_at(LFO_AT_PHASE, OFFSET_L1_PHASE, OFFSET_L2_PHASE, OFFSET_L3_PHASE, OFFSET_L4_PHASE),
              "LFO PHASE");
static_assert(lfo_field_at(LFO_AT_START, OFFSET_L1_START, OFFSET_L2_START, OFFSET_L3_START, OFFSET_L4_START),
              "LFO START");
static_assert(lfo_field_at(LFO_AT_PEAK, OFFSET_L1_PEAK, OFFSET_L2_PEAK, OFFSET_L3_PEAK, OFFSET_L4_PEAK), "LFO PEAK");
static_assert(lfo_field_at(LFO_AT_END, OFFSET_L1_END, OFFSET_L2_END, OFFSET_L3_END, OFFSET_L4_END), "LFO END");
static_assert(lfo_field_at(LFO_AT_PTX, OFFSET_L1_PTX, OFFSET_L2_PTX, OFFSET_L3_PTX, OFFSET_L4_PTX), "LFO POINT X");
static_assert(lfo_field_at(LFO_AT_PTY, OFFSET_L1_PTY, OFFSET_L2_PTY, OFFSET_L3_PTY, OFFSET_L4_PTY), "LFO POINT Y");
static_assert(lfo_field_at(LFO_AT_RAND, OFFSET_L1_RAND, OFFSET_L2_RAND, OFFSET_L3_RAND, OFFSET_L4_RAND), "LFO RANDOM");
static_assert(lfo_field_at(LFO_AT_DRAWN, OFFSET_L1_DRAWN, OFFSET_L2_DRAWN, OFFSET_L3_DRAWN, OFFSET_L4_DRAWN),
              "LFO SHAPE");
static_assert(lfo_field_at(LFO_AT_SMOOTH, OFFSET_L1_SMOOTH, OFFSET_L2_SMOOTH, OFFSET_L3_SMOOTH, OFFSET_L4_SMOOTH),
              "LFO SMOOTH");
static_assert(lfo_field_at(LFO_AT_DEPTH, OFFSET_L1_DEPTH, OFFSET_L2_DEPTH, OFFSET_L3_DEPTH, OFFSET_L4_DEPTH),
              "LFO DEPTH");
// DEPTH takes two bytes and closes the block, so the stride is also the block's size. set_lfo_back
// in patch_records.cpp relies on this: it restores LFO_PATCH_STRIDE bytes from an LFO's RATE, and
// a field placed after DEPTH would otherwise fall outside the block or into the next LFO.
static_assert(LFO_AT_DEPTH + 2 == LFO_PATCH_STRIDE, "an LFO's block ends with its DEPTH");

// The switch is tied to its rate by a fixed distance of two bytes, so moving either one alone
// stops the build. The rates are looked up by chaos source, so the order of CHAOS_RATE_OFFSET
// matters too.
static_assert(CHAOS_RATE_OFFSET[CHAOS_LORENZ] == OFFSET_CHAOS1_RATE && OFFSET_CHAOS1_SYNC == OFFSET_CHAOS1_RATE + 2 &&
                  CHAOS_RATE_OFFSET[CHAOS_ROSSLER] == OFFSET_CHAOS2_RATE && OFFSET_CHAOS2_SYNC == OFFSET_CHAOS2_RATE + 2,
              "chaos rates and their BPM switches");

// Index 0 is oscillator A and index 1 is B, the same numbering find_table_by_name uses for its osc
// argument.
static_assert(TABLE_FIELD_OFFSET[0] == OFFSET_A_TABLE && TABLE_FIELD_OFFSET[1] == OFFSET_B_TABLE, "TABLE fields");
// These two assertions fix where each block begins; the field checks below measure from those same
// offsets.
static_assert(HARM_FIELD_OFFSET[0] == OFFSET_A_HARM && HARM_FIELD_OFFSET[1] == OFFSET_B_HARM, "harmonics blocks");

// A field of the harmonics block: at `field` from each oscillator's HARMONICS.
constexpr bool harm_field_at(int32_t field, int32_t a, int32_t b) {
    // Both oscillators must show the same distance, so a single HARM_AT_ constant serves either
    // block.
    return a == OFFSET_A_HARM + field && b == OFFSET_B_HARM + field;
}
static_assert(harm_field_at(HARM_AT_MODE, OFFSET_A_HARM_MODE, OFFSET_B_HARM_MODE), "harmonics MODE");
static_assert(harm_field_at(HARM_AT_WARP, OFFSET_A_HARM_WARP, OFFSET_B_HARM_WARP), "harmonics WARP");
static_assert(harm_field_at(HARM_AT_FRAMES, OFFSET_A_HARM_FRAMES, OFFSET_B_HARM_FRAMES), "harmonics FRAMES");
static_assert(harm_field_at(HARM_AT_START, OFFSET_A_HARM_START, OFFSET_B_HARM_START), "harmonics START");
static_assert(harm_field_at(HARM_AT_END, OFFSET_A_HARM_END, OFFSET_B_HARM_END), "harmonics END");
static_assert(harm_field_at(HARM_AT_CURVE, OFFSET_A_HARM_CURVE, OFFSET_B_HARM_CURVE), "harmonics CURVE");
static_assert(harm_field_at(HARM_AT_GAIN, OFFSET_A_HARM_GAIN, OFFSET_B_HARM_GAIN), "harmonics GAIN");
// This closes the gaps the single field checks leave: the phases take one byte for each of
// HARM_COUNT harmonics and end exactly where MODE begins, and the two-byte GAIN ends the block. A
// field added after GAIN must also raise HARM_BLOCK_BYTES.
static_assert(HARM_AT_GAIN + 2 == HARM_BLOCK_BYTES && HARM_AT_PHASES + HARM_COUNT == HARM_AT_MODE,
              "the harmonics block: levels, phases, then the settings up to GAIN");

}  // namespace
