// Renders a short phrase on every factory preset and checks the sound: audible, never clipping,
// no DC offset, and K-weighted loudness within 6 dB of the library's median, except for the
// presets the source marks QUIET (quiet by design).
//
//     check_presets presets/factory.txt   prints one line per preset; exits 1 on any failure
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "vorna_engine.h"

namespace {

constexpr double kRate = 750000.0 / 17.0;
constexpr int kBlock = 128;
constexpr double kSeconds = 3.5;
constexpr double kMaxPeak = 1.0;
constexpr double kMaxDc = 0.002;
constexpr double kAudibleLufs = -45.0;
constexpr double kLoudnessSpreadDb = 6.0;
constexpr int kMaxLoadBlocks = 4000;

struct Note {
    int key;
    double start, length;
};

// A chord, then a short rising line: every preset, whatever its register, speaks in it.
const Note kPhrase[] = {{48, 0.0, 1.0}, {55, 0.0, 1.0}, {60, 0.0, 1.0}, {64, 0.0, 1.0},
                        {60, 1.1, 0.25}, {63, 1.4, 0.25}, {67, 1.7, 0.25}, {70, 2.0, 0.5}};

struct Biquad {
    double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
    double step(double x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The two stages of the K-weighting (a high shelf of about +4 dB above 1.7 kHz, then a high pass
// near 38 Hz), designed from their analogue prototypes for the engine's rate.
Biquad high_shelf() {
    const double f0 = 1681.974450955533, gain_db = 3.999843853973347, q = 0.7071752369554196;
    const double a = std::pow(10.0, gain_db / 40.0), w = 2 * M_PI * f0 / kRate;
    const double alpha = std::sin(w) / (2 * q), c = std::cos(w), s = 2 * std::sqrt(a) * alpha;
    const double a0 = (a + 1) - (a - 1) * c + s;
    return {a * ((a + 1) + (a - 1) * c + s) / a0, -2 * a * ((a - 1) + (a + 1) * c) / a0,
            a * ((a + 1) + (a - 1) * c - s) / a0, 2 * ((a - 1) - (a + 1) * c) / a0, ((a + 1) - (a - 1) * c - s) / a0};
}

Biquad high_pass() {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double w = 2 * M_PI * f0 / kRate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    const double a0 = 1 + alpha;
    return {(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
}

struct Measure {
    double peak = 0, dc[2] = {0, 0}, lufs = -200;
};

double lufs_of(double mean_square) { return -0.691 + 10 * std::log10(std::max(mean_square, 1e-30)); }

// Gated loudness over 400 ms blocks: blocks under -70 LUFS are left out, then those 10 LU under
// the mean of the rest.
double gated_loudness(const std::vector<double>& blocks) {
    std::vector<double> kept;
    for (double b : blocks)
        if (lufs_of(b) > -70) kept.push_back(b);
    if (kept.empty()) return -200;
    double mean = 0;
    for (double b : kept) mean += b / double(kept.size());
    double sum = 0;
    int n = 0;
    for (double b : kept)
        if (lufs_of(b) > lufs_of(mean) - 10) sum += b, ++n;
    return lufs_of(sum / n);
}

Measure render_phrase(int preset) {
    sw_init();
    sw_preset_load(preset);
    sw_publish();
    for (int i = 0; i < kMaxLoadBlocks && !sw_poll(); ++i) {
    }
    Biquad shelf[2] = {high_shelf(), high_shelf()}, pass[2] = {high_pass(), high_pass()};
    const long frames = long(kSeconds * kRate), block_frames = long(0.4 * kRate);
    std::vector<double> blocks;
    double block_sum = 0, sum[2] = {0, 0};
    Measure m;
    long done = 0, in_block = 0;
    while (done < frames) {
        for (const Note& n : kPhrase) {
            const long on = long(n.start * kRate), off = long((n.start + n.length) * kRate);
            if (on >= done && on < done + kBlock) sp_note_on(n.key, 100);
            if (off >= done && off < done + kBlock) sp_note_off(n.key);
        }
        const float* out = sw_render(kBlock);
        for (int i = 0; i < kBlock; ++i) {
            for (int c = 0; c < 2; ++c) {
                const double x = out[2 * i + c];
                m.peak = std::max(m.peak, std::fabs(x));
                sum[c] += x;
                const double k = pass[c].step(shelf[c].step(x));
                block_sum += k * k;
            }
            if (++in_block == block_frames) {
                blocks.push_back(block_sum / double(block_frames));
                block_sum = 0;
                in_block = 0;
            }
        }
        done += kBlock;
    }
    for (int c = 0; c < 2; ++c) m.dc[c] = sum[c] / double(done);
    m.lufs = gated_loudness(blocks);
    return m;
}

// Preset numbers the source marks QUIET.
std::set<int> quiet_presets(const char* path) {
    std::ifstream in(path);
    std::set<int> quiet;
    std::string line;
    int current = -1;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "PRESET") words >> current;
        else if (first == "QUIET") quiet.insert(current);
    }
    return quiet;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: check_presets FACTORY_SOURCE\n");
        return 2;
    }
    const std::set<int> quiet = quiet_presets(argv[1]);
    const int count = sw_preset_count();
    std::vector<Measure> measures;
    std::vector<double> levels;
    for (int i = 0; i < count; ++i) {
        measures.push_back(render_phrase(i));
        if (!quiet.count(i)) levels.push_back(measures.back().lufs);
    }
    if (levels.empty()) {
        std::fprintf(stderr, "no presets to compare\n");
        return 1;
    }
    std::sort(levels.begin(), levels.end());
    const double median = levels[levels.size() / 2];
    int failures = 0;
    std::printf("median loudness %.1f LUFS\n", median);
    for (int i = 0; i < count; ++i) {
        const Measure& m = measures[size_t(i)];
        std::string faults;
        if (m.lufs < kAudibleLufs) faults += " inaudible";
        if (m.peak >= kMaxPeak) faults += " clips";
        if (std::fabs(m.dc[0]) > kMaxDc || std::fabs(m.dc[1]) > kMaxDc) faults += " dc";
        if (!quiet.count(i) && std::fabs(m.lufs - median) > kLoudnessSpreadDb) faults += " level";
        failures += !faults.empty();
        std::printf("%3d %-16s %-5s peak %.3f dc %+.4f %+.4f loudness %6.1f%s%s\n", i, sw_preset_name(i),
                    quiet.count(i) ? "quiet" : "", m.peak, m.dc[0], m.dc[1], m.lufs, faults.empty() ? "" : "  FAIL:",
                    faults.c_str());
    }
    return failures == 0 ? 0 : 1;
}
