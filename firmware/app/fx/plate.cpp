// The plate reverb: ten damped combs and twelve all-passes after a pre-delay, an input
// all-pass and band-limiting sections, with a stereo width.
#include "plate.h"

#include "fixed.h"
#include "synth/patch_read.h"

namespace {

// Full lengths in pool order: comb L1, R1, L2, R2 ... and all-pass L1, R1, L2, R2 ...
const int16_t kCombLengths[PLATE_COMBS] = {1889, 1879, 2003, 2011, 2143, 2131, 2273, 2281, 2437, 2423};
const int16_t kAllpassLengths[PLATE_ALLPASSES] = {509, 541, 541, 569, 577, 607, 613, 643, 653, 691, 701, 733};
constexpr int32_t kInputLength = 661;
constexpr int32_t kPredelayMax = 11029;        // 250 ms at the full knob
constexpr int32_t kAllpassGain = 730144440;     // 0.68 (Q30)
constexpr int32_t kInputScale = 214748365;      // 0.2 (Q30)
constexpr int32_t kFeedbackScale = 1041529569;  // 0.97
constexpr int32_t kDampingScale = 1020054733;   // 0.95
constexpr int32_t kCutScale = 1072904305;       // 0.99922
constexpr int32_t kLowCutFloor = 53687091;      // 0.05
constexpr int32_t kLowCutSpan = 1020054733;     // 0.95
constexpr int32_t kRatioLeft = 424128020;       // 0.395
constexpr int32_t kRatioRight = 427349246;      // 0.398
constexpr int32_t kRatioSpan = 624917742;       // 0.582 = 0.97 x 0.6
constexpr int64_t kSection36 = 3865470566;      // 3.6
constexpr int64_t kSection16 = 1717986918;      // 1.6

int32_t mul_q30(int64_t a, int64_t b) { return int32_t(clamp_i64((a * b) >> 30, INT32_MIN, INT32_MAX)); }

int32_t sat24(int32_t x) { return clamp_i32(x, -ONE_Q24, ONE_Q24); }

int32_t sat(int64_t x) { return int32_t(clamp_i64(x, INT32_MIN, INT32_MAX)); }

// c = (3.6 - 1.6 u) u of one section pair, kept as c / 2 and c - 1.
void section_coefficients(uint32_t u_q30, int32_t* half, int32_t* minus_one) {
    // The constant 3.6 does not fit 32 bits in Q30, hence the 64-bit products. kCutScale holds u
    // to 0.99922, so c stays just under 2 (about 1.9997) and the feedback factor c - 1 below 1,
    // which keeps the sections stable.
    const int64_t c = ((kSection36 - ((kSection16 * u_q30) >> 30)) * u_q30) >> 30;
    *half = int32_t(c >> 1);
    *minus_one = int32_t(c - ONE_Q30);
}

// Each pass is a first-order low-pass, y = c/2 (x + x_prev) - (c - 1) y_prev, with a gain of 1 for
// a constant input because c / (1 + (c - 1)) = 1. The second section takes the first one's output.
int32_t sections(PlateSections& s, int32_t half, int32_t minus_one, int32_t x) {
    for (int32_t k = 0; k < 2; ++k) {
        const int32_t y = int32_t(clamp_i64(((int64_t(half) * (int64_t(x) + s.x_prev[k])) >> 30) -
                                            ((int64_t(minus_one) * s.y_prev[k]) >> 30), INT32_MIN, INT32_MAX));
        s.x_prev[k] = x;
        s.y_prev[k] = y;
        x = y;
    }
    return x;
}

// Carves the next `length` samples off the pool and moves the caller's cursor past them, so the
// order of the calls is the order in memory.
void place(PoolLine& l, int16_t*& at, int32_t length) {
    l.data = at;
    l.length = length;
    l.pos = 0;
    at += length;
}

// The pre-delay, the input all-pass and the band-limiting sections of one frame.
int32_t comb_input(PlateState& p, int32_t x, bool toward_zero) {
    if (p.predelay.length != 0) {
        // Read before the push: the tap may be as long as the line itself, and then the oldest
        // sample is the one about to be overwritten.
        const int32_t delayed = pool_line_tap(p.predelay, p.predelay_samples);
        // Plain rounding is enough here whatever `toward_zero` says, because the pre-delay has no
        // feedback that could keep a rounding error alive.
        pool_line_push(p.predelay, x, false);
        x = delayed;
    }
    const int32_t v = pool_line_tap(p.input, kInputLength);
    const int32_t w = int32_t(clamp_i64(x + ((int64_t(kAllpassGain) * v) >> 30), INT32_MIN, INT32_MAX));
    pool_line_push(p.input, w, toward_zero);
    const int32_t y = int32_t(clamp_i64(v - ((int64_t(kAllpassGain) * w) >> 30), INT32_MIN, INT32_MAX));
    // The all-pass only colours the input: the combs get 0.2 x + 0.04 y, held within +-1.0 before
    // the filters.
    x = sat24(mul_q30(kInputScale, int64_t(mul_q30(kInputScale, y)) + x));
    x = sections(p.lowpass, p.lowpass_half_q30, p.lowpass_minus_one_q30, x);
    // The second filter is a low-pass too; taking its output away from its input leaves the
    // high-pass.
    return x - sections(p.highpass, p.highpass_half_q30, p.highpass_minus_one_q30, x);
}

// One comb over a whole block, added to its channel's bus. The bus takes the undamped line output
// `r`, while only the recirculated signal passes the damping low-pass, so DAMP shortens the highs
// of the tail without dulling the first echo.
void run_comb(PlateState& p, int32_t c, const int32_t* in, int32_t* bus, int32_t frames, bool toward_zero) {
    int32_t f = p.comb_memory[c];
    const int32_t damping = p.damping_q30, feedback = p.feedback_q30;
    pool_line_runs(p.comb[c], p.comb_used[c], frames, [&](const int16_t* from, int16_t* to, int32_t first, int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            const int32_t r = fx_line_load(from[i]);
            // With damping 0 this is just `r`; nearer to 1 it leans on the previous value. Its
            // gain at DC is 1, so the loop gain never exceeds the feedback, at most 0.97.
            f = r + int32_t(((int64_t(f) - r) * damping) >> 30);
            to[i] = fx_line_store(sat(in[first + i] + ((int64_t(f) * feedback) >> 30)), toward_zero);
            bus[first + i] += r;
        }
    });
    p.comb_memory[c] = f;
}

// The same all-pass form as in comb_input, in place on the bus. Unlike a comb it runs over the
// line's full length, so SIZE does not change it.
void run_allpass(PoolLine& l, int32_t* bus, int32_t frames, bool toward_zero) {
    pool_line_runs(l, l.length, frames, [&](const int16_t* from, int16_t* to, int32_t first, int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            const int32_t v = fx_line_load(from[i]);
            const int32_t w = sat(bus[first + i] + ((int64_t(kAllpassGain) * v) >> 30));
            to[i] = fx_line_store(w, toward_zero);
            bus[first + i] = sat(v - ((int64_t(kAllpassGain) * w) >> 30));
        }
    });
}

}  // namespace

void plate_layout(PlateState& p, int16_t* pool) {
    fill_bytes(reinterpret_cast<uint8_t*>(&p), 0, int32_t(sizeof p));
    fill_bytes(reinterpret_cast<uint8_t*>(pool), 0, PLATE_POOL_SAMPLES * 2);
    int16_t* at = pool;
    for (int32_t c = 0; c < PLATE_COMBS; ++c) place(p.comb[c], at, kCombLengths[c]);
    for (int32_t a = 0; a < PLATE_ALLPASSES; ++a) place(p.allpass[a], at, kAllpassLengths[a]);
    place(p.input, at, kInputLength);
    // Placed last and empty, so that plate_setup can lengthen it into the pool beyond
    // PLATE_POOL_SAMPLES without moving another line.
    place(p.predelay, at, 0);
}

void plate_setup(PlateState& p, const uint8_t* image) {
    const int64_t s = expand_q30(patch_u16(image, REVERB_SIZE));
    const int64_t rest = ONE_Q30 - s;
    const int64_t rest2 = (rest * rest) >> 30, rest4 = (rest2 * rest2) >> 30;
    // z = 1 - (1 - SIZE)^6 rises fast and then flattens: half SIZE already gives 0.984, hence a
    // feedback of about 0.955.
    const int64_t z = ONE_Q30 - ((rest4 * rest2) >> 30);
    p.feedback_q30 = mul_q30(kFeedbackScale, z);
    const int32_t ratio[2] = {kRatioLeft + mul_q30(kRatioSpan, z), kRatioRight + mul_q30(kRatioSpan, z)};
    // Stays between 1 and the comb's full length. For the first comb, 1887 x 0.395 gives 746
    // samples at SIZE 0, and 1887 x 0.977 gives 1844 at full SIZE.
    for (int32_t c = 0; c < PLATE_COMBS; ++c) p.comb_used[c] = mul_q30(kCombLengths[c] - 2, ratio[c & 1]) + 1;
    const int64_t d = expand_q30(patch_u16(image, REVERB_DAMP));
    p.damping_q30 = mul_q30(kDampingScale, (d * d) >> 30);
    const int64_t open = ONE_Q30 - int64_t(expand_q30(patch_u16(image, REVERB_HIGH)));
    section_coefficients(uint32_t(mul_q30(kCutScale, (open * open) >> 30)), &p.lowpass_half_q30, &p.lowpass_minus_one_q30);
    // The floor of 0.05 keeps c above 0 with LOW CUT at zero, so the subtracted low-pass still
    // follows and removes a constant offset.
    const int64_t low = kLowCutFloor + mul_q30(kLowCutSpan, expand_q30(patch_u16(image, REVERB_LOW)));
    section_coefficients(uint32_t(mul_q30(kCutScale, (low * low) >> 30)), &p.highpass_half_q30, &p.highpass_minus_one_q30);
    const int32_t w = int32_t(expand_q30(patch_u16(image, REVERB_WIDTH)));
    // The two gains add up to 1. At full width each side keeps its own bus; at zero both are one
    // half and the output is mono.
    p.width_a_q30 = ONE_Q30 / 2 + w / 2;
    p.width_b_q30 = (ONE_Q30 - w) / 2;
    const int64_t pd = expand_q30(patch_u16(image, REVERB_DECAY));
    p.predelay_samples = int32_t((((pd * pd) >> 30) * kPredelayMax) >> 30);
    // Rounded up to 256 samples so that small knob moves keep the line and its sound. The knob at
    // half gives 2757 samples in a line of 2816; zero gives length 0, which comb_input skips.
    const int32_t length = (p.predelay_samples + 255) & ~255;
    if (length != p.predelay.length) {
        p.predelay.length = length;
        p.predelay.pos = 0;
        fill_bytes(reinterpret_cast<uint8_t*>(p.predelay.data), 0, length * 2);
    }
}

// Changes with the DECAY knob, so a value taken before plate_setup may be out of date after it.
int32_t plate_pool_samples(const PlateState& p) { return PLATE_POOL_SAMPLES + p.predelay.length; }

void plate_process(PlateState& p, FxStereoMix& mix, int32_t* left, int32_t* right, int32_t frames) {
    for (int32_t start = 0; start < frames; start += MAX_BLOCK) {
        const int32_t n = frames - start < MAX_BLOCK ? frames - start : MAX_BLOCK;
        int32_t* l = left + start;
        int32_t* r = right + start;
        p.quiet_frames = fx_quiet_block(l, r, n) ? p.quiet_frames + n : 0;
        // The count already includes this block, so rounding toward zero starts only when the
        // quiet stretch before it is longer than the pre-delay, and the combs are no longer being
        // fed louder sound from that line.
        const bool toward_zero = p.quiet_frames > p.predelay_samples + n;
        int32_t in[MAX_BLOCK];
        int32_t bus[2][MAX_BLOCK] = {};
        for (int32_t i = 0; i < n; ++i) in[i] = comb_input(p, int32_t(clamp_i64(int64_t(l[i]) + r[i], INT32_MIN, INT32_MAX)), toward_zero);
        // Even combs feed the left bus and odd ones the right. All combs must finish before the
        // all-passes, which rewrite the bus in place.
        for (int32_t c = 0; c < PLATE_COMBS; ++c) run_comb(p, c, in, bus[c & 1], n, toward_zero);
        for (int32_t a = 0; a < PLATE_ALLPASSES; ++a) run_allpass(p.allpass[a], bus[a & 1], n, toward_zero);
        for (int32_t i = 0; i < n; ++i) {
            const int32_t wl = int32_t(clamp_i64((int64_t(p.width_a_q30) * bus[0][i] + int64_t(p.width_b_q30) * bus[1][i]) >> 30, INT32_MIN, INT32_MAX));
            const int32_t wr = int32_t(clamp_i64((int64_t(p.width_a_q30) * bus[1][i] + int64_t(p.width_b_q30) * bus[0][i]) >> 30, INT32_MIN, INT32_MAX));
            l[i] = fx_stereo_mix_sample(mix, 0, l[i], wl);
            r[i] = fx_stereo_mix_sample(mix, 1, r[i], wr);
        }
    }
}
