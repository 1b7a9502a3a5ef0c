// "ALLPASSES" (four damped allpasses in series) and "REVERB" (eight damped combs in parallel into
// four allpasses) on the delay-line layout; the line lengths follow the cutoff period.
#include "fixed.h"
#include "model_filter.h"
#include "model_coeffs.h"
#include "model_math.h"
#include "model_types.h"

namespace {

// Runs twelve delay lines: the first eight serve as the reverb's parallel combs, the last four as
// serial allpasses for both types. network_setup turns the cutoff period into a read length per
// line and derives feedback and damping; network_process then picks the loop by type. Both loops
// go through access, which fetches the delayed sample and hands back the slot to fill. Line
// positions and filter states are updated directly in the state record.
constexpr int32_t COMBS = 8;
constexpr int32_t AVERAGE_RATE = ONE_Q30 / 100;
constexpr int32_t FEEDBACK_SCALE = 0xfd70a4;  // 0.99 (Q24)

// The line's delayed sample, then its write index moves on after the caller's write.
struct LineAccess {
    int16_t* at;
    int32_t delayed;
};

// Needs read within 1..size - 1, as network_fit_reads ensures, since the index wraps only once:
// size 100, write 10 and read 30 give -20, then 80. The write index has moved on by the return, so
// the caller must store its sample through at, which still points to the current slot.
inline LineAccess access(int16_t* memory, DelayLine& line, int32_t read) {
    int32_t from = line.write - read;
    if (from < 0) from += line.size;
    LineAccess a{memory + line.start + line.write, from_memory(memory[line.start + from])};
    line.write = ring_next(line.write, line.size);
    return a;
}

void run_allpasses(ModelFilterState& s, int32_t* x, int32_t n) {
    const NetworkCoeffs& c = s.coef.network;
    NetworkRun& r = s.run.network;
    const int32_t dry = s.dry, wet = s.wet, drive = s.drive;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t u = filter_shape(x[i], drive);
        int32_t v = u;
        for (int32_t k = COMBS; k < MODEL_DELAY_LINES; ++k) {
            const LineAccess a = access(s.memory, s.layout.line[k], c.read[k]);
            r.smooth[k] += mul_q30(a.delayed - r.smooth[k], c.damp);
            r.average[k] += mul_q30(r.smooth[k] - r.average[k], AVERAGE_RATE);
            // Subtracting the slow average keeps a constant offset from circulating through the
            // feedback.
            const int32_t y = r.smooth[k] - mul_q24(v, c.r) - r.average[k];
            *a.at = to_memory(int64_t(v) + mul_q24(y, c.r));
            v = y;
        }
        x[i] = mix(dry, u, wet, v);
    }
}

void run_reverb(ModelFilterState& s, int32_t* x, int32_t n) {
    const NetworkCoeffs& c = s.coef.network;
    NetworkRun& r = s.run.network;
    const int32_t dry = s.dry, wet = s.wet, drive = s.drive;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t u = filter_shape(x[i], drive);
        int32_t v = 0;
        for (int32_t k = 0; k < COMBS; ++k) {
            const LineAccess a = access(s.memory, s.layout.line[k], c.read[k]);
            r.smooth[k] += mul_q30(a.delayed - r.smooth[k], c.damp);
            *a.at = to_memory(int64_t(u) + mul_q24(r.smooth[k], c.r));
            // The sum takes the undamped samples; the damping acts only on what is fed back.
            // Stored samples reach about +-4.0, so eight add up to at most 32.0, or 2^29 in Q24,
            // which fits 32 bits.
            v += a.delayed;
        }
        for (int32_t k = COMBS; k < MODEL_DELAY_LINES; ++k) {
            const LineAccess a = access(s.memory, s.layout.line[k], c.read[k]);
            // These allpasses use a fixed coefficient of one half, so resonance affects only the
            // combs.
            const int32_t y = a.delayed - (v >> 1);
            *a.at = to_memory(int64_t(v) + (y >> 1));
            v = y;
        }
        x[i] = mix(dry, u, wet, v);
    }
}

}  // namespace

void network_fit_reads(NetworkCoeffs& c, const DelayLayout& layout) {
    for (int32_t k = 0; k < MODEL_DELAY_LINES; ++k) {
        // The lower limit comes last: an empty line gives most = -1, and the read still ends at 1.
        const int32_t most = layout.line[k].size - 1;
        if (c.read[k] > most) c.read[k] = most;
        if (c.read[k] < 1) c.read[k] = 1;
    }
}

void network_setup(ModelFilterState& s, const FilterParams& p) {
    NetworkCoeffs& c = s.coef.network;
    int32_t longest = 0;
    for (const DelayLine& line : s.layout.line) longest = line.size > longest ? line.size : longest;
    int64_t period = period_q16(pitch_ratio_q30(cutoff_pitch(cutoff_stretch(p.cutoff))));
    // Capping the period before the shares are applied shortens the lines together and keeps their
    // ratios. Without memory it becomes 0.
    if (period > int64_t(longest) << 16) period = int64_t(longest) << 16;
    // Q16 period times Q16 share, rounded to whole samples: 100.0 samples and a share of 0.5 give
    // 50.
    for (int32_t k = 0; k < MODEL_DELAY_LINES; ++k) c.read[k] = int32_t((period * line_share(k) + (int64_t(1) << 31)) >> 32);
    network_fit_reads(c, s.layout);
    c.r = int32_t((int64_t(expand_24(p.resonance)) * FEEDBACK_SCALE) >> 24);
    c.damp = ONE_Q30 - int32_t(expand_q30(p.fat));
    if (s.type == FT_REVERB) s.wet >>= 2;
}

void network_process(ModelFilterState& s, int32_t* x, int32_t n) {
    if (s.layout.line[0].size == 0) return;  // too little memory: the samples pass unchanged
    if (s.type == FT_REVERB)
        run_reverb(s, x, n);
    else
        run_allpasses(s, x, n);
}
