// The two chaos sources: a Lorenz and a Rössler attractor integrated by Euler steps per sub-block.
#include "lfo/chaos.h"

#include "bytes.h"
#include "fixed.h"
#include "lfo/lfo.h"

namespace {

constexpr int32_t kLimitQ20 = 0x6300000;      // +-99.0: beyond it a state has diverged
constexpr int32_t kSettleSteps = 1500;
constexpr int32_t kSettleStepQ30 = 0x147ae14;  // 0.02
constexpr int64_t kMinSubstepQ30 = 0x83127;    // about 0.0005
constexpr int32_t kMaxSubsteps = 16;
constexpr int64_t kRosslerTimeQ16 = 0x2e8f6;   // about 2.91

// Lorenz: sigma 10, rho 28, beta 8/3.
constexpr int64_t kLorenzRhoQ20 = 28 << 20;
constexpr int64_t kLorenzBetaQ20 = 0x2aa7ef;
// Rössler: a 0.15, b 0.2, c 10.
constexpr int64_t kRosslerAQ20 = 0x26666;
constexpr int64_t kRosslerBQ20 = 0x33333;
constexpr int64_t kRosslerCQ20 = 0xa00000;

// Output scales (Q24 per unit of the state) that fit each attractor's x and y around 0.5.
constexpr int64_t kScaleX[CHAOS_COUNT] = {0x66bfa, 0xebce0};
constexpr int64_t kScaleY[CHAOS_COUNT] = {0x4b588, 0xf6e7b};

bool outside(int32_t v) { return v > kLimitQ20 || v < -kLimitQ20; }
bool diverged(const ChaosState& s) { return outside(s.x) || outside(s.y) || outside(s.z); }

// Starts from (1, 1, 1) and runs 1500 steps of 0.02, 30 time units, to leave the starting
// transient behind. Nothing here is random: a given kind always settles to the same state.
void settle(ChaosState& s) {
    s.x = s.y = s.z = ONE_Q20;
    for (int32_t i = 0; i < kSettleSteps; ++i) chaos_euler_step(s, kSettleStepQ30);
}

int32_t output_q24(int32_t v, int64_t scale) {
    // A state of 0 maps to 0.5. A Lorenz x of 10 adds about 0.251 and gives 0.751; the ends are
    // clamped to 0 and 1.
    const int64_t o = ((static_cast<int64_t>(v) * scale) >> 20) + (1 << 23);
    return static_cast<int32_t>(o < 0 ? 0 : o > (1 << 24) ? (1 << 24) : o);
}

// Any unknown kind becomes Lorenz, which keeps the index inside the two-entry tables.
int32_t kind_index(int32_t kind) { return kind == CHAOS_ROSSLER ? 1 : 0; }

}  // namespace

ChaosParams chaos_params_from_patch(const uint8_t* patch, int32_t kind) {
    const uint8_t* f = patch + CHAOS_RATE_OFFSET[kind_index(kind)];
    return {static_cast<uint16_t>(get_u16(f)), f[2] != 0};
}

uint32_t chaos_speed(uint16_t rate, bool sync, int32_t bpm_x100) {
    if (!sync) {
        const uint64_t u = rate;
        const uint64_t u2 = (u * u) >> 8;
        const uint64_t u4 = (u2 * u2) >> 16;
        // The speed is in time units per second, Q16, and follows the fifth power of the knob:
        // full is about 1000, half is 1000 / 32 = 31.25. The shifts along the way keep the
        // products inside 64 bits, and the added 2^31 rounds to nearest.
        return static_cast<uint32_t>((u4 * u * 1000 + (uint64_t{1} << 31)) >> 32);
    }
    static const uint64_t kFactorQ16[3] = {0x10000, 0x15555, 0x18000};  // 1, 4/3, 3/2
    const TempoDivision div = tempo_division(rate);
    const uint64_t bpm = bpm_x100 > 0 ? static_cast<uint64_t>(bpm_x100) : 0;
    // Octave 0 is one time unit per 128 beats: at 120 BPM, 12000 x 65536 / 768000 = 1024, or 1/64
    // per second. A negative tempo counts as 0.
    return static_cast<uint32_t>((uint64_t{1} << div.octave) * bpm * kFactorQ16[div.kind] / 768000);
}

void chaos_init(ChaosState& s, int32_t kind) {
    s.kind = kind_index(kind);
    settle(s);
}

int64_t chaos_total_step_q30(int32_t kind, uint32_t speed, int32_t frames) {
    const int64_t f = frames < 0 ? 0 : frames;
    // Q16 speed times 2^14 gives Q30, and frames / 44117 is the time in seconds.
    int64_t t = static_cast<int64_t>(speed) * f * (1 << 14) / 44117;
    if (kind_index(kind) == CHAOS_ROSSLER) t = (t * kRosslerTimeQ16) >> 16;
    return t;
}

// Splits the block's time into steps no shorter than about 0.0005, with at most one per frame and
// 16 in all. A total of 0.0052 gives 10. The result is at least 1, so chaos_advance can divide by
// it.
int32_t chaos_substeps(int64_t total_q30, int32_t frames) {
    int64_t k = total_q30 / kMinSubstepQ30;
    if (k > frames) k = frames;
    if (k > kMaxSubsteps) k = kMaxSubsteps;
    return k < 1 ? 1 : static_cast<int32_t>(k);
}

void chaos_euler_step(ChaosState& s, int32_t h_q30) {
    // Copied first so that all three derivatives use the old state, even while s.x and s.y are
    // being replaced.
    const int64_t x = s.x, y = s.y, z = s.z;
    int64_t dx, dy, dz;  // Q20 per time unit
    if (s.kind == CHAOS_ROSSLER) {
        dx = -(y + z);
        dy = x + ((kRosslerAQ20 * y) >> 20);
        dz = kRosslerBQ20 + ((z * (x - kRosslerCQ20)) >> 20);
    } else {
        dx = 10 * (y - x);
        dy = ((x * (kLorenzRhoQ20 - z)) >> 20) - y;
        dz = ((x * y) >> 20) - ((kLorenzBetaQ20 * z) >> 20);
    }
    s.x = static_cast<int32_t>(x + ((dx * h_q30) >> 30));
    s.y = static_cast<int32_t>(y + ((dy * h_q30) >> 30));
    s.z = static_cast<int32_t>(z + ((dz * h_q30) >> 30));
}

void chaos_advance(ChaosState& s, uint32_t speed, int32_t frames) {
    // Longer requests are cut, not looped: the caller has to advance one sub-block at a time to
    // cover more time.
    if (frames > SUB_BLOCK) frames = SUB_BLOCK;
    if (frames <= 0) return;
    // Checked before and after every sub-step: a state beyond the limit is never stepped again,
    // which also keeps every product inside 64 bits.
    if (diverged(s)) {
        settle(s);
        return;
    }
    const int64_t total = chaos_total_step_q30(s.kind, speed, frames);
    const int32_t k = chaos_substeps(total, frames);
    // Truncated, so up to k - 1 units of Q30 are dropped per call.
    const int32_t h = static_cast<int32_t>(total / k);
    for (int32_t i = 0; i < k; ++i) {
        chaos_euler_step(s, h);
        if (diverged(s)) {
            settle(s);
            return;
        }
    }
}

int32_t chaos_x_q24(const ChaosState& s) { return output_q24(s.x, kScaleX[kind_index(s.kind)]); }
int32_t chaos_y_q24(const ChaosState& s) { return output_q24(s.y, kScaleY[kind_index(s.kind)]); }
