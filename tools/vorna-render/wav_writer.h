// WAV file output: interleaved frames as 32-bit IEEE float or 24-bit PCM, written as they come;
// the file appears under its name only when it is complete.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "result.h"

enum class SampleFormat { kFloat32, kPcm24 };

class WavWriter {
public:
    // Starts a new file beside path, to replace the regular file there (or to be new) when
    // close() completes it; writes a header that close() completes.
    static Result<WavWriter> open(const std::string& path, int32_t rate, int channels, SampleFormat format);

    // Full scale is +-1.0; 24-bit samples beyond it are clipped and counted.
    Status write(const float* interleaved, size_t frames);
    // Writes the final chunk sizes, closes the file and puts it in its place.
    Status close();
    // Closes and deletes the unfinished file; what was at path stays as it was.
    void discard();

    uint64_t frames() const { return frames_; }
    uint64_t clipped() const { return clipped_; }

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    WavWriter() = default;
    Status write_header();
    Status fail(const char* what);

    std::unique_ptr<std::FILE, Closer> file_;
    std::string path_;                  // as given, for messages
    std::filesystem::path final_;       // where the finished file goes
    std::string temp_;                  // the file being written, until it is in place or deleted
    int32_t rate_ = 0;
    int channels_ = 0;
    SampleFormat format_ = SampleFormat::kFloat32;
    uint64_t frames_ = 0;
    uint64_t clipped_ = 0;
};
