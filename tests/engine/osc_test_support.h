// Fixtures for the oscillator tests: test patches, tables built from spectra, a voice renderer, spectra.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "osc/WarpOscillator.h"
#include "fourier.h"
#include "synth/param_table.h"

namespace osc_test {

constexpr double kRate = 24000000.0 / 544.0;  // engine sample rate
constexpr double kPi = 3.14159265358979323846;
constexpr double kQ24 = 16777216.0;

// Patch fields by parameter and the value each is set to, in the order they are written.
struct PatchField {
    int32_t param;
    int32_t value;
};
using PatchFields = std::vector<PatchField>;

// A patch image for one voice, its fields written by parameter (ParamId): the offset and the
// width come from the parameter table, so the tests follow params.def.
struct Patch {
    uint8_t b[PATCH_BYTES] = {};
    Patch() {
        set(A_LEVEL, 65535);
        set(A_UNISON, 1);
        set(B_UNISON, 1);
        set(A_RANGE, 2);
        set(B_RANGE, 2);
        set(A_WIDTH, 65535);
        set(B_WIDTH, 65535);
        set(A_PAN, 0x8000);
        set(B_PAN, 0x8000);
        set(A_BLEND, 49152);
        set(B_BLEND, 49152);
        set(SUB_OCT, -1);
        set(NOISE_PITCH, 32768);
        for (int32_t p : {FILTER_A, FILTER_B, FILTER_N, FILTER_S}) set(p, 1);
    }
    // Writes value little-endian into the field of parameter p (1, 2 or 4 bytes).
    void set(int32_t p, int32_t value) {
        const ParamDesc d = param_table_desc(p);
        ASSERT_TRUE(d.size == 1 || d.size == 2 || d.size == 4) << param_ident(p);
        for (int i = 0; i < d.size; ++i) b[d.offset + i] = uint8_t(uint32_t(value) >> (8 * i));
    }
    void set(const PatchFields& fields) {
        for (const PatchField& f : fields) set(f.param, f.value);
    }
};

// The Catmull-Rom kernel's response at nu cycles per sample, and the level pre-emphasis the
// table store gives harmonic h of an n-sample level (so levels play flat through the reader).
inline double cr_response(double nu) {
    auto k = [](double x) {
        x = std::fabs(x);
        if (x < 1) return 1.5 * x * x * x - 2.5 * x * x + 1;
        if (x < 2) return -0.5 * x * x * x + 2.5 * x * x - 4 * x + 2;
        return 0.0;
    };
    double s = 0;
    for (int i = -4096; i < 4096; ++i) s += k((i + 0.5) / 2048) * std::cos(2 * kPi * nu * (i + 0.5) / 2048);
    return s / 2048;
}
inline double emphasis(int h, int n) {
    static std::vector<double> table;
    if (table.empty())
        for (int i = 0; i < 128; ++i) table.push_back(std::round(16384 / cr_response(i / 256.0)) / 16384);
    return table[h * 256 / n];
}

constexpr int kLengths[6] = {256, 128, 64, 32, 32, 32};
constexpr int kLimits[6] = {127, 63, 31, 15, 8, 4};
constexpr int kStarts[6] = {0, 256, 384, 448, 480, 512};

// A spectrum: amplitude (of full scale 1.0 = a stored 128) and phase (radians, of a sine) per harmonic.
struct Partial {
    int h;
    double amp;
    double phase = 0;
};
using Spectrum = std::vector<Partial>;

// A table in the slot layout, each level holding the harmonics up to its limit.
struct Table {
    std::vector<int8_t> data;
    std::vector<uint32_t> edges;
    std::vector<uint8_t> counts;
    int frames = 0;
    int scale = 4096;
    // level_spectrum(frame, level) gives the level's content; the default uses one spectrum per frame.
    Table(int f, const std::function<Spectrum(int frame, int level)>& level_spectrum) : frames(f) {
        data.assign(size_t(f) * 544, 0);
        counts.assign(size_t(f), 0);
        for (int L = 0; L < 6; ++L)
            for (int fr = 0; fr < f; ++fr) {
                const Spectrum s = level_spectrum(fr, L);
                for (int j = 0; j < kLengths[L]; ++j) {
                    double v = 0;
                    for (const Partial& p : s)
                        if (p.h <= kLimits[L])
                            v += p.amp * emphasis(p.h, kLengths[L]) *
                                 std::sin(2 * kPi * p.h * j / kLengths[L] + p.phase);
                    const double q = std::round(v * 128);
                    data[size_t(kStarts[L] * f + fr * kLengths[L] + j)] = int8_t(q > 127 ? 127 : q < -127 ? -127 : q);
                }
            }
    }
    static Table of(int f, const std::function<Spectrum(int frame)>& frame_spectrum) {
        return Table(f, [&](int fr, int) { return frame_spectrum(fr); });
    }
    // Adds an edge (position 0..65535, height in 1/8128 of full scale) to frame fr; frames in order.
    void add_edge(int fr, uint32_t position, int height) {
        int at = 0;
        for (int k = 0; k <= fr; ++k) at += counts[size_t(k)];
        edges.insert(edges.begin() + at, position << 16 | (uint32_t(height) & 0xffff));
        ++counts[size_t(fr)];
    }
    // A view of the table as it stands now: each view has a generation of its own, so what the
    // oscillators keep from an earlier view's samples is never taken for this one's.
    TableSlotView view() const {
        static uint32_t generation = 0x80000000u;
        return TableSlotView{data.data(), frames, 0, scale, edges.empty() ? nullptr : edges.data(),
                             edges.empty() ? nullptr : counts.data(), ++generation};
    }
};

inline Spectrum sine(double amp = 0.9, double phase = 0) { return {{1, amp, phase}}; }
// Band-limited saw (falling ramp, jump up at 0), peak near 0.5 x amp.
inline Spectrum saw(double amp = 1.0) {
    Spectrum s;
    for (int h = 1; h <= 127; ++h) s.push_back({h, amp / (kPi * h)});
    return s;
}

inline TableSlotView empty_slot() { return TableSlotView{nullptr, 0, -1, 4096, nullptr, nullptr, 0}; }

// One voice rendered through osc_render from the patch alone.
struct Voice {
    Patch patch;
    UnisonTable tables[2];
    OscStreams streams{};
    OscVoiceState state{};
    OscFrameInput input;
    TableSlotView slots[2] = {empty_slot(), empty_slot()};
    bool stereo = true;
    bool level_modulated[2] = {false, false};
    bool pan_modulated[2] = {false, false};

    Voice() {
        osc_init();
        osc_streams_init(streams);
        osc_voice_reset(state);
    }
    // Applies the patch and starts a note (fresh).
    void start(bool fresh = true, const OscVoiceState* newest = nullptr) {
        for (int o = 0; o < 2; ++o) unison_setup(tables[o], patch.b, o, level_modulated[o], pan_modulated[o]);
        osc_streams_patch_applied(streams, patch.b);
        osc_frame_input_from_patch(input, patch.b);
        osc_note_start(state, patch.b, fresh, streams, newest, nullptr);
    }
    // Renders n samples at a note (Q24 semitones or a plain note number); returns the four buses
    // as full-scale doubles. edit may change the sub-block input before each sub-block.
    std::vector<std::vector<double>> render(int n, double note,
                                            const std::function<void(OscFrameInput&)>& edit = nullptr) {
        std::vector<std::vector<double>> out(4);
        const int32_t pitch = int32_t(std::lround(note * kQ24));
        for (int done = 0; done < n; done += 16) {
            const int frames = n - done < 16 ? n - done : 16;
            int32_t buf[4][16] = {};
            OscFrameInput in = input;
            if (edit) edit(in);
            osc_render(state, tables, in, slots, pitch, frames, stereo, buf);
            for (int c = 0; c < 4; ++c)
                for (int k = 0; k < frames; ++k) out[size_t(c)].push_back(buf[c][k] / kQ24);
        }
        return out;
    }
};

// One frame holding a sine of 0.9 (stored as 115 of 128), and a voice playing it on oscillator A.
inline const Table& sine_frame() {
    static const Table t = Table::of(1, [](int) { return sine(0.9); });
    return t;
}
constexpr double kStoredSine = 115 / 128.0;
inline Voice sine_voice() {
    Voice v;
    v.slots[0] = sine_frame().view();
    return v;
}
// A voice with both oscillators silent (B is by default), and one whose sub alone sounds.
inline Voice bare_voice() {
    Voice v;
    v.patch.set(A_LEVEL, 0);
    return v;
}
inline Voice sub_voice(int shape, int oct) {
    Voice v = bare_voice();
    v.patch.set(SUB_SHAPE, shape);
    v.patch.set(SUB_OCT, oct);
    v.patch.set(SUB_LEVEL, 65535);
    return v;
}

// The shared spectral measures at the engine rate; `harmonic` reads one 256-sample cycle of Q15
// samples as a fraction of full scale.
inline double tone(const std::vector<double>& x, double f) { return spectrum::tone(x, f, kRate); }
using spectrum::power;
inline double peak_hz(const std::vector<double>& x) { return spectrum::peak_hz(x, kRate); }
inline double harmonic(const int16_t* cycle, int h) { return spectrum::dft(cycle, 256, h).amplitude / 32768; }

inline double peak_abs(const std::vector<double>& x, size_t from = 0) {
    double m = 0;
    for (size_t i = from; i < x.size(); ++i) m = std::fmax(m, std::fabs(x[i]));
    return m;
}

inline double rms(const std::vector<double>& x) {
    double s = 0;
    for (double v : x) s += v * v;
    return x.empty() ? 0 : std::sqrt(s / double(x.size()));
}

inline double freq_of_note(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12); }

// The engine's xorshift32, written out for reference streams.
inline uint32_t xs(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

}  // namespace osc_test
