// Operating-system services the plug-in needs, in one place: folders, files, libraries, host identity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorna::platform {

// The folder engine copies are written to: on Windows the system temporary path; elsewhere the
// per-user runtime folder ($XDG_RUNTIME_DIR) when it is private, else the user's cache folder.
std::string temporaryFolder();

// The user's roaming application data (Windows) or XDG configuration folder.
std::string roamingAppDataFolder();

// The user's documents folder.
std::string documentsFolder();

// Creates `path` (and its parents) as a folder only the current user can write. On POSIX systems
// the last component is created with mode 0700 and must afterwards be a real directory (not a link)
// owned by this user with no group or other access; a wider mode on our own folder is narrowed. On
// Windows the last component is created with an access list for its owner alone.
bool makePrivateFolder(const std::string& path);

// Writes `size` bytes to a new file at `path`. Fails when anything exists there already (no
// replacing, no following a link planted at that name).
enum class WriteResult { ok, exists, failed };
WriteResult writeNewFile(const std::string& path, const void* bytes, size_t size);

// Names of the entries directly in `folder` (no "." or ".."), files only.
std::vector<std::string> listFiles(const std::string& folder);

// The file's last-write time in milliseconds since 1 January 1970; 0 when it cannot be read.
int64_t fileTimeMs(const std::string& path);

bool deleteFile(const std::string& path);
bool fileExists(const std::string& path);

// The system clock in milliseconds since 1 January 1970.
int64_t nowMs();

// Fills `out` with `n` random bytes from the system's generator.
void randomBytes(uint8_t* out, size_t n);

// One loaded dynamic library. Each open of a distinct file is a distinct module.
class Library {
public:
    Library() = default;
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool open(const std::string& path);
    void* find(const char* name) const;
    void close();
    bool isOpen() const { return handle != nullptr; }

private:
    void* handle = nullptr;
};

// Runs `fn(context)` the first time it is called in the process; concurrent callers wait until it
// has finished, later calls do nothing. One guard for the process: the plug-in has one such task.
void runOncePerProcess(void (*fn)(void*), void* context);

// The value of an environment variable, empty when unset.
std::string environment(const char* name);

// Identity strings of the executable that hosts us: its file name without folder and extension,
// then (Windows) the CompanyName, ProductName and FileDescription of every language listed in its
// version information.
std::vector<std::string> hostExecutableStrings();

// The path separator of file names on this system.
char separator();

}  // namespace vorna::platform
