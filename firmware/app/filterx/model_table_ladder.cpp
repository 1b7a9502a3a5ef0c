// "MG LADDER" and "ACID LADDER": two cascaded trapezoidal two-pole sections whose frequencies,
// dampings and output mixes come from the ladder table (bilinear over cutoff and resonance),
// smoothed per sample; the acid type ends in a tabulated asymmetric shaper.
#include "fixed.h"
#include "ladder_table.h"
#include "model_filter.h"
#include "model_math.h"
#include "model_types.h"

namespace {

constexpr int32_t LAST_ROW = LADDER_ROWS - 2;
constexpr int32_t LAST_COLUMN = LADDER_COLUMNS - 2;
constexpr int64_t LOG2_E_Q32 = 0x171547652;   // 1.4427 x 2^32
constexpr int32_t TAU_FLOOR = 0x29f1;          // 0.00001 s (Q30)
constexpr int32_t RATE_Q8 = 0xac55a5;          // the sample rate x 256
constexpr int32_t EXPONENT_MOST = 30 << 24;
constexpr int32_t STATE_LIMIT = 0x78000000;
constexpr int32_t OUTPUT_SCALE = 0x33333333;   // 0.8 (Q30)
constexpr int32_t LADDER_LIMIT = 0x20000000;   // 32.0 (Q24)
constexpr int32_t ACID_IN_LIMIT = 0xc00000;
constexpr int32_t ACID_OFFSET = 0x42a86c;
constexpr int32_t ACID_SPAN = 0xc400000;
constexpr int32_t ACID_SCALE = 0x26666666;     // 0.6 (Q30)
// The fraction bits of g (Q28), r (Q24), a (Q30) and -b (Q28).
constexpr int32_t VALUE_BITS[4] = {28, 24, 30, 28};
constexpr int32_t NEWTON_LOW = 3 << 28, NEWTON_HIGH = 5 << 28;  // 0.75 and 1.25 (Q30)

// The acid shaper: a falling, slightly asymmetric S-curve over 50 steps.
constexpr int32_t ACID_CURVE[51] = {
    469739136,  469706272,  469655168,  469587648,  469496384,  469359520,  469149664,  468863136,
    468427008,  467786432,  466866656,  465490624,  463475904,  460546848,  456252736,  450009600,
    440981632,  428033632,  409612640,  383935680,  348831008,  302413504,  243018480,  170822192,
    88189752,   -290951,    -88401816,  -169894208, -240814304, -298747200, -343905856, -377955296,
    -402683296, -420345120, -432780320, -441448832, -447441920, -451562656, -454396768, -456336736,
    -457670752, -458585056, -459218304, -459667232, -459970176, -460181888, -460351616, -460464736,
    -460559648, -460621696, -460621696,
};

// A product rounded to nearest before its shift.
inline int64_t rmul(int64_t a, int64_t b, int s) { return (a * b + (int64_t(1) << (s - 1))) >> s; }

// The table row (Q24) of a clamped cutoff: four straight pieces, finer toward the top.
int64_t row_of(int64_t c) {
    if (c < 0x800000) return c * 16;
    if (c < 0xd9999a) return (int64_t(8) << 24) + (c - 0x800000) * 40;
    if (c < 0xf33333) return (int64_t(22) << 24) + (c - 0xd9999a) * 60;
    return (int64_t(28) << 24) + (c - 0xf33333) * 200;
}

// Splits a Q24 position into a cell index at most `last` and a fraction up to 1.0.
void split(int64_t pos, int32_t last, int32_t& index, int64_t& fraction) {
    index = int32_t(pos >> 24);
    fraction = pos & 0xffffff;
    if (index > last) {
        index = last;
        fraction = ONE_Q24;
    }
}

// 1 / (1 + g^2 + r g) of a section (Q30): one Newton step from the last value while that is
// close, a division otherwise.
inline int32_t normaliser(int32_t g, int32_t r, int32_t last) {
    const int64_t d = ((int64_t(g) * g) >> 36) + ONE_Q20 + ((int64_t(r) * g) >> 32);  // Q20
    const int64_t check = (d * last) >> 20;                                            // Q30
    if (check >= NEWTON_LOW && check <= NEWTON_HIGH) return int32_t(last + rmul(last, ONE_Q30 - check, 30));
    return int32_t(udiv64(uint64_t(1) << 50, uint32_t(d)));
}

struct SectionOut {
    int32_t low, band;
};

// One trapezoidal section: frequency g (Q28), normaliser (Q30); states clamped.
inline SectionOut section(int32_t in, int32_t g, int32_t norm, int32_t& ja, int32_t& jb) {
    const int64_t bp = rmul(rmul(int64_t(in) - jb, g, 28) + ja, norm, 30);
    ja = clamp_to(2 * bp - ja, STATE_LIMIT);
    const int64_t l = rmul(g, bp, 28) + jb;
    jb = clamp_to(2 * l - jb, STATE_LIMIT);
    return {clamp_to(l, STATE_LIMIT), clamp_to(bp, STATE_LIMIT)};
}

// The section's output mix: low + (in - low) a + b band (a Q30, b Q28).
inline int64_t section_mix(int32_t in, SectionOut o, int32_t a, int32_t b) {
    return o.low + rmul(int64_t(in) - o.low, a, 30) + rmul(b, o.band, 28);
}

int32_t acid_shape(int64_t y, int32_t drive) {
    y = clamp_to(y, ACID_IN_LIMIT);
    int64_t q = (y + ACID_OFFSET) * 24;
    q = q < 0 ? 0 : (q > ACID_SPAN ? ACID_SPAN : q);
    const int32_t i = int32_t(q >> 22);
    const int64_t shaped = ACID_CURVE[i] + rmul(ACID_CURVE[i + 1] - ACID_CURVE[i], q & 0x3fffff, 22);
    const int64_t scaled = rmul(rmul(shaped, 1, 6), ACID_SCALE, 30);
    return clamp_to(rmul(scaled, drive, 24), ONE_Q24);
}

template <bool ACID>
void run(ModelFilterState& s, int32_t* x, int32_t n) {
    const TableLadderCoeffs& c = s.coef.table_ladder;
    TableLadderRun& r = s.run.table_ladder;
    int32_t* v = r.value;
    const int32_t dry = s.dry, wet = s.wet, drive = s.drive;
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t k = 0; k < LADDER_VALUES; ++k) v[k] += int32_t(rmul(c.target[k] - v[k], c.smooth, 30));
        r.norm[0] = normaliser(v[0], v[1], r.norm[0]);
        r.norm[1] = normaliser(v[4], v[5], r.norm[1]);
        const int32_t in = x[i] >> 2;
        const int32_t m = clamp_to(section_mix(in, section(in, v[0], r.norm[0], r.ja[0], r.jb[0]), v[2], v[3]), STATE_LIMIT);
        const int64_t y = rmul(section_mix(m, section(m, v[4], r.norm[1], r.ja[1], r.jb[1]), v[6], v[7]), OUTPUT_SCALE, 30);
        const int32_t out = ACID ? acid_shape(y, drive) : clamp_to(rmul(drive, y, 22), LADDER_LIMIT);
        x[i] = mix(dry, x[i], wet, out);
    }
}

}  // namespace

void table_ladder_setup(ModelFilterState& s, const FilterParams& p) {
    TableLadderCoeffs& c = s.coef.table_ladder;
    const int64_t cutoff = p.cutoff < 0 ? 0 : (p.cutoff > ONE_Q24 ? ONE_Q24 : p.cutoff);
    const uint32_t res = expand_q30(p.resonance);
    int32_t row, column;
    int64_t fr, fc;
    split(row_of(cutoff), LAST_ROW, row, fr);
    split((int64_t(ONE_Q30) - sqrt_q30(uint32_t(ONE_Q30) - res)) >> 1, LAST_COLUMN, column, fc);
    const int16_t (*cells)[LADDER_COLUMNS][LADDER_VALUES] = LADDER_TABLE[p.type == FT_ACID_LADDER ? 1 : 0];
    for (int32_t k = 0; k < LADDER_VALUES; ++k) {
        const int64_t e00 = cells[row][column][k], e10 = cells[row + 1][column][k];
        const int64_t e01 = cells[row][column + 1][k], e11 = cells[row + 1][column + 1][k];
        const int64_t left = e00 * ONE_Q24 + (e10 - e00) * fr, right = e01 * ONE_Q24 + (e11 - e01) * fr;
        const int64_t code = left + (((right - left) * fc) >> 24);  // Q24 code units
        const int32_t part = k & 3;                                 // g, r, a, b
        const int32_t octaves = int32_t(code >> (part < 2 ? 11 : 10));
        const int32_t value = int32_t(exp2_q24(octaves, VALUE_BITS[part]));
        c.target[k] = part == 3 ? -value : value;
    }
    const int32_t f = int32_t(expand_q30(p.fat));
    const int32_t f2 = mul_q30(f, f);
    const int32_t f5 = mul_q30(mul_q30(f2, f2), f);
    const uint32_t t = uint32_t((int64_t(f5 + TAU_FLOOR) * RATE_Q8) >> 30);  // tau x fs x 256
    const uint64_t exponent = udiv64(uint64_t(LOG2_E_Q32), t < 1 ? 1 : t);     // 1 / (tau fs ln 2), Q24
    c.smooth = ONE_Q30 - int32_t(exp2_q24(-int32_t(exponent > EXPONENT_MOST ? EXPONENT_MOST : exponent), 30));
}

void table_ladder_process(ModelFilterState& s, int32_t* x, int32_t n) {
    TableLadderRun& r = s.run.table_ladder;
    if (s.fresh) {
        for (int32_t k = 0; k < LADDER_VALUES; ++k) r.value[k] = s.coef.table_ladder.target[k];
        r.norm[0] = r.norm[1] = 0;  // the first normaliser divides
    }
    if (s.type == FT_ACID_LADDER)
        run<true>(s, x, n);
    else
        run<false>(s, x, n);
}
