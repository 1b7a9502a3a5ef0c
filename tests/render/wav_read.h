// Reading back a WAV file as the tests see it: every header field and the samples as numbers.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Loads the whole file into memory, walks its RIFF chunks to fill the header fields, then decodes
// the first two channels into doubles. Failure is reported through ok and problem rather than an
// exception; header fields parsed before the failure stay set, while left and right stay empty.
// Header values are stored as found, without being checked against each other.
struct WavFile {
    bool ok = false;
    std::string problem;
    uint32_t riff_size = 0, file_size = 0;
    uint16_t format = 0, channels = 0, block_align = 0, bits = 0;
    uint32_t rate = 0, byte_rate = 0, data_size = 0;
    bool has_fact = false;
    uint32_t fact_frames = 0;
    std::vector<double> left, right;
};

// Goes from the highest byte down, so the bytes 44 AC 00 00 (hex) give 0xAC44 = 44100.
inline uint32_t le(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + size_t(i)];
    return v;
}

inline WavFile read_wav(const std::string& path) {
    WavFile w;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    w.file_size = uint32_t(b.size());
    // A file that cannot be opened reads as empty and ends here too.
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4)) {
        w.problem = "no RIFF/WAVE header";
        return w;
    }
    w.riff_size = le(b, 4, 4);
    size_t data_at = 0;
    for (size_t pos = 12; pos + 8 <= b.size();) {
        const std::string id(reinterpret_cast<const char*>(&b[pos]), 4);
        const uint32_t size = le(b, pos + 4, 4);
        const size_t body = pos + 8;
        if (id == "fmt ") {
            w.format = uint16_t(le(b, body, 2));
            w.channels = uint16_t(le(b, body + 2, 2));
            w.rate = le(b, body + 4, 4);
            w.byte_rate = le(b, body + 8, 4);
            w.block_align = uint16_t(le(b, body + 12, 2));
            w.bits = uint16_t(le(b, body + 14, 2));
        } else if (id == "fact") {
            w.has_fact = true;
            w.fact_frames = le(b, body, 4);
        } else if (id == "data") {
            w.data_size = size;
            data_at = body;
        }
        // Chunks are padded to an even length: a body at 20 with size 5 puts the next header at
        // 26.
        pos = body + size + (size & 1);
    }
    // A chunk body starts at 20 or later, so 0 means no data chunk was met. A zero block_align
    // would divide by zero below.
    if (!data_at || data_at + w.data_size > b.size() || !w.block_align) {
        w.problem = "no complete data chunk";
        return w;
    }
    const size_t frames = w.data_size / w.block_align;
    for (size_t f = 0; f < frames; ++f) {
        // Mono leaves right empty.
        for (int c = 0; c < 2 && c < w.channels; ++c) {
            const size_t at = data_at + f * w.block_align + size_t(c) * (w.bits / 8);
            double v = 0;
            if (w.format == 3 && w.bits == 32) {
                const uint32_t u = le(b, at, 4);
                float x;
                std::memcpy(&x, &u, 4);
                v = x;
            } else if (w.format == 1 && w.bits == 24) {
                // Shifting up and back extends the sign: 0xC00000 becomes -4194304, which scales
                // to -0.5.
                int32_t s = int32_t(le(b, at, 3) << 8) >> 8;
                v = s / 8388608.0;
            }
            (c == 0 ? w.left : w.right).push_back(v);
        }
    }
    w.ok = true;
    return w;
}
