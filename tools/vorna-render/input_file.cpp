// Input files through POSIX calls: opened without blocking so that the type is checked first.
#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Reads a whole regular file into memory, up to a size the caller sets. Descriptor owns the open
// file and closes it on each way out of read_input_file; it cannot be copied, since two owners
// would close the same number twice. The file is opened first, its type is checked on the open
// descriptor, and then it is read in chunks.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::string failed(const std::string& path, const char* why) { return "cannot read " + path + ": " + why; }

}  // namespace

Result<std::vector<uint8_t>> read_input_file(const std::string& path, uint64_t max_bytes) {
    // A named pipe opened without O_NONBLOCK would wait for a writer.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return Error{failed(path, std::strerror(errno))};
    struct stat st {};
    // Asks about the open descriptor and not the path, so the file checked is the file read.
    if (::fstat(fd.get(), &st) != 0) return Error{failed(path, std::strerror(errno))};
    if (S_ISDIR(st.st_mode)) return Error{failed(path, "it is a folder")};
    if (!S_ISREG(st.st_mode)) return Error{failed(path, "it is not a regular file")};
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Error{failed(path, std::strerror(errno))};
        if (got == 0) return bytes;
        bytes.insert(bytes.end(), chunk, chunk + got);
        // Tested after each chunk, so at most one chunk beyond the limit is held; a file of
        // exactly max_bytes passes.
        if (bytes.size() > max_bytes) return Error{path + ": more than " + std::to_string(max_bytes) + " bytes"};
    }
}
