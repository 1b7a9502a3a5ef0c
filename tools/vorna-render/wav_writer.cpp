// WAV header layout and sample conversion; the file is written under a temporary name beside its
// place and renamed into it when complete.
#include "wav_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "stop_cleanup.h"

namespace {

// Writes a WAV file under a temporary name in the target's directory and renames it over the
// target at the end. Opening writes a header for zero frames, each write converts and appends
// samples and counts frames, and closing writes the header again with the real sizes. The
// temporary file stays registered for removal on a stop signal until it is renamed or deleted.
// After a failed write or close it is still there until discard() removes it.
constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagFloat = 3;
constexpr uint64_t kMaxRiffBytes = 0xFFFFFFFFull;

// Low byte first, as RIFF requires: 0x1234 is stored as 34 12. Bits above the lower 16 are
// dropped.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void put_tag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

int bytes_per_sample(SampleFormat f) { return f == SampleFormat::kFloat32 ? 4 : 3; }

// Float files carry the extension size field and a fact chunk (frames); PCM files neither.
uint64_t header_bytes(SampleFormat f) { return f == SampleFormat::kFloat32 ? 12 + 26 + 12 + 8 : 12 + 24 + 8; }

// The file a finished rendering replaces: a link is followed, so the file it names is replaced and
// the link stays.
std::filesystem::path replaced_path(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(path, ec)) return path;
    std::filesystem::path target = std::filesystem::canonical(path, ec);
    // canonical fails for a link whose target does not exist; the path itself is then used.
    return ec ? std::filesystem::path(path) : target;
}

// What a new file gets from open(2): read and write for all, less the process's mask.
mode_t new_file_mode() {
    // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives mode
    // 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

Result<WavWriter> WavWriter::open(const std::string& path, int32_t rate, int channels, SampleFormat format) {
    // A named pipe or a device would be opened (and waited for) rather than replaced.
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return Error{"cannot write " + path + ": it is not a regular file"};
    WavWriter w;
    w.path_ = path;
    w.final_ = replaced_path(path);
    // The same directory keeps both names on one file system, which rename needs. mkstemp fills in
    // the six X's in place.
    std::string temp = (w.final_.parent_path() / ("." + w.final_.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return Error{"cannot write " + path + ": " + std::strerror(errno)};
    w.temp_ = temp;
    remove_on_stop(temp);
    w.file_.reset(::fdopen(fd, "wb"));
    if (!w.file_) ::close(fd);
    // mkstemp creates the file for its owner only, so the mode is set here: that of the file being
    // replaced, or that of a new one.
    if (!w.file_ || ::fchmod(fd, exists ? st.st_mode & 07777 : new_file_mode()) != 0) {
        // The message is built before discard(), whose calls may change errno.
        Status s = w.fail("cannot write");
        w.discard();
        return Error{s.message()};
    }
    w.rate_ = rate;
    w.channels_ = channels;
    w.format_ = format;
    Status s = w.write_header();
    if (!s) {
        w.discard();
        return Error{s.message()};
    }
    return Result<WavWriter>(std::move(w));
}

Status WavWriter::fail(const char* what) {
    return Error{std::string(what) + " " + path_ + ": " + std::strerror(errno ? errno : EIO)};
}

Status WavWriter::write_header() {
    const uint32_t sample_bytes = uint32_t(bytes_per_sample(format_));
    const uint32_t block = sample_bytes * uint32_t(channels_);
    const uint64_t data = frames_ * block;
    const uint64_t pad = data & 1;
    const bool is_float = format_ == SampleFormat::kFloat32;
    std::vector<uint8_t> h;
    put_tag(h, "RIFF");
    // The RIFF size leaves out its own first 8 bytes but counts the pad byte: one mono 24-bit
    // frame gives 44 - 8 + 3 + 1 = 40.
    put32(h, uint32_t(header_bytes(format_) - 8 + data + pad));
    put_tag(h, "WAVE");
    put_tag(h, "fmt ");
    put32(h, is_float ? 18 : 16);
    put16(h, is_float ? kTagFloat : kTagPcm);
    put16(h, uint32_t(channels_));
    put32(h, uint32_t(rate_));
    put32(h, uint32_t(rate_) * block);
    put16(h, block);
    put16(h, sample_bytes * 8);
    if (is_float) {
        put16(h, 0);
        put_tag(h, "fact");
        put32(h, 4);
        put32(h, uint32_t(frames_));
    }
    put_tag(h, "data");
    put32(h, uint32_t(data));
    // The header has the same length both times, so the second one covers the first exactly. It
    // leaves the file position just before the samples.
    if (std::fseek(file_.get(), 0, SEEK_SET) != 0) return fail("cannot write");
    if (std::fwrite(h.data(), 1, h.size(), file_.get()) != h.size()) return fail("cannot write");
    return Done{};
}

Status WavWriter::write(const float* interleaved, size_t frames) {
    const size_t samples = frames * size_t(channels_);
    const uint64_t block = uint64_t(bytes_per_sample(format_)) * uint64_t(channels_);
    // The 1 leaves room for the pad byte. Checking before the conversion keeps the file and the
    // frame count unchanged on refusal, and the sizes within 32 bits.
    if (header_bytes(format_) + (frames_ + frames) * block + 1 > kMaxRiffBytes)
        return Error{path_ + ": the rendering is too long for a WAV file (4 GiB)"};
    std::vector<uint8_t> out;
    out.reserve(samples * 4);
    for (size_t i = 0; i < samples; ++i) {
        float x = interleaved[i];
        if (std::isnan(x)) x = 0;
        if (format_ == SampleFormat::kFloat32) {
            uint32_t bits = 0;
            std::memcpy(&bits, &x, 4);
            put32(out, bits);
        } else {
            if (x > 1.0f || x < -1.0f) {
                ++clipped_;
                x = x > 0 ? 1.0f : -1.0f;
            }
            // Full scale is symmetric: 1.0 becomes 8388607, stored as FF FF 7F, and -1.0 becomes
            // -8388607.
            const int32_t s = int32_t(std::lrint(double(x) * 8388607.0));
            out.push_back(uint8_t(s));
            out.push_back(uint8_t(s >> 8));
            out.push_back(uint8_t(s >> 16));
        }
    }
    if (std::fwrite(out.data(), 1, out.size(), file_.get()) != out.size()) return fail("cannot write");
    frames_ += frames;
    return Done{};
}

Status WavWriter::close() {
    const uint64_t data = frames_ * uint64_t(bytes_per_sample(format_)) * uint64_t(channels_);
    // Chunks are padded to an even length. This byte must go out before write_header() moves the
    // position away from the end.
    if ((data & 1) && std::fputc(0, file_.get()) == EOF) return fail("cannot write");
    Status s = write_header();
    if (!s) return s;
    // fclose flushes what is still buffered, so its result must be known before the rename.
    // release() keeps the pointer from closing the file a second time.
    if (std::fclose(file_.release()) != 0) return fail("cannot finish writing");
    if (std::rename(temp_.c_str(), final_.c_str()) != 0) return fail("cannot write");
    keep_on_stop();
    temp_.clear();
    return Done{};
}

void WavWriter::discard() {
    file_.reset();
    // Empty after a completed close() or an earlier discard(), so another call deletes nothing.
    if (temp_.empty()) return;
    ::unlink(temp_.c_str());
    keep_on_stop();
    temp_.clear();
}
