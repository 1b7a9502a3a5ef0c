// Operating-system services behind Platform.h: Windows calls and their POSIX (Linux) counterparts.
#include "Platform.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <bcrypt.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <winver.h>
#include <sddl.h>
#ifdef _MSC_VER
// MSVC and clang-cl take the system libraries from here. Other compilers warn about the unknown
// pragma; a build with them names these libraries on its link line (plugin/CMakeLists.txt).
#pragma comment(lib, "advapi32.lib")
#pragma comment(lib, "bcrypt.lib")
#pragma comment(lib, "version.lib")
#pragma comment(lib, "shell32.lib")
#pragma comment(lib, "ole32.lib")
#endif
#else
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <fstream>
#include <mutex>
#endif

namespace vorna::platform {

namespace {

std::string baseNameWithoutExtension(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

}  // namespace

int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

#ifdef _WIN32
// ---------------------------------------------------------------------------------------------
// Windows

namespace {

// UTF-8 to UTF-16; empty when the text does not convert.
std::wstring wide(const std::string& s) {
    if (s.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
    return w;
}

// UTF-16 to UTF-8 of `length` characters (-1: up to the terminating zero), without trailing zeros.
std::string narrow(const wchar_t* w, int length = -1) {
    if (w == nullptr || length == 0) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w, length, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w, length, s.data(), n, nullptr, nullptr);
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

std::string knownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::string result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) result = narrow(path);
    CoTaskMemFree(path);
    return result;
}

}  // namespace

std::string temporaryFolder() {
    wchar_t buffer[2048 + 1] = {};
    DWORD n = GetTempPathW(2048, buffer);
    if (n == 0 || n > 2048) return {};
    std::string s = narrow(buffer, int(n));
    while (!s.empty() && (s.back() == '\\' || s.back() == '/')) s.pop_back();
    return s;
}

std::string roamingAppDataFolder() { return knownFolder(FOLDERID_RoamingAppData); }
std::string documentsFolder() { return knownFolder(FOLDERID_Documents); }

namespace {

bool isFolder(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Creates a folder with an access list of its own, protected from inheritance: full access for
// its owner (the current user), none for anyone else, whatever the parent folder allows.
bool createOwnerOnlyFolder(const std::wstring& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;OW)", SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return false;
    SECURITY_ATTRIBUTES attributes = {};
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = descriptor;
    attributes.bInheritHandle = FALSE;
    const bool made = CreateDirectoryW(path.c_str(), &attributes) != 0;
    const DWORD error = made ? ERROR_SUCCESS : GetLastError();
    LocalFree(descriptor);
    return made || error == ERROR_ALREADY_EXISTS;
}

}  // namespace

bool makePrivateFolder(const std::string& path) {
    // Create the missing part of the chain; the folder itself (the last part) gets an access list
    // for its owner alone, so it stays private even where the temporary folder is shared. Folders
    // that exist already are not created again: CreateDirectoryW may answer "access denied"
    // instead of "exists" for them. Index 3 steps over the drive ("C:\").
    std::wstring w = wide(path);
    for (size_t i = 3; i <= w.size(); ++i) {
        if (i == w.size() || w[i] == L'\\' || w[i] == L'/') {
            std::wstring part = w.substr(0, i);
            if (isFolder(part)) continue;
            if (i == w.size()) {
                if (!createOwnerOnlyFolder(part)) return false;
            } else if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
                return false;
            }
        }
    }
    DWORD attributes = GetFileAttributesW(w.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

WriteResult writeNewFile(const std::string& path, const void* bytes, size_t size) {
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? WriteResult::exists : WriteResult::failed;
    }
    const char* p = static_cast<const char*>(bytes);
    bool ok = true;
    while (size > 0 && ok) {
        DWORD chunk = size > 0x40000000 ? 0x40000000 : DWORD(size), written = 0;
        ok = WriteFile(h, p, chunk, &written, nullptr) && written == chunk;
        p += chunk;
        size -= chunk;
    }
    ok = CloseHandle(h) && ok;
    return ok ? WriteResult::ok : WriteResult::failed;
}

std::vector<std::string> listFiles(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(wide(folder + "\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return names;
    // Plain files only, like lstat's S_ISREG on POSIX: no folders, no links (reparse points).
    const DWORD skipped = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    do {
        if ((data.dwFileAttributes & skipped) == 0) names.push_back(narrow(data.cFileName));
    } while (FindNextFileW(h, &data));
    FindClose(h);
    return names;
}

int64_t fileTimeMs(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)) return 0;
    // 100-nanosecond ticks since 1601; signed, so a time before 1970 comes out negative.
    ULARGE_INTEGER t;
    t.LowPart = data.ftLastWriteTime.dwLowDateTime;
    t.HighPart = data.ftLastWriteTime.dwHighDateTime;
    const int64_t ticksFrom1601To1970 = 116444736000000000LL;
    return (int64_t(t.QuadPart) - ticksFrom1601To1970) / 10000;
}

bool deleteFile(const std::string& path) { return DeleteFileW(wide(path).c_str()) != 0; }

bool fileExists(const std::string& path) {
    return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void randomBytes(uint8_t* out, size_t n) {
    // BCryptGenRandom counts in ULONG (32 bits): ask in chunks.
    while (n > 0) {
        ULONG chunk = n > 0x40000000 ? 0x40000000 : ULONG(n);
        if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, out, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) break;
        out += chunk;
        n -= chunk;
    }
    if (n > 0) {  // the system generator failed: fall back to the standard generator of the C library
        for (size_t i = 0; i < n; ++i) out[i] = uint8_t(std::rand());
    }
}

Library::~Library() { close(); }

bool Library::open(const std::string& path) {
    close();
    handle = LoadLibraryW(wide(path).c_str());
    return handle != nullptr;
}

void* Library::find(const char* name) const {
    return handle == nullptr ? nullptr : reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void Library::close() {
    if (handle != nullptr) FreeLibrary(static_cast<HMODULE>(handle));
    handle = nullptr;
}

namespace {
INIT_ONCE g_once = {};  // INIT_ONCE_STATIC_INIT, whose literal 0 for a pointer draws a warning
struct OnceCall { void (*fn)(void*); void* context; };
BOOL CALLBACK runOnceCallback(PINIT_ONCE, PVOID call, PVOID*) {
    auto* c = static_cast<OnceCall*>(call);
    c->fn(c->context);
    return TRUE;
}
}  // namespace

void runOncePerProcess(void (*fn)(void*), void* context) {
    OnceCall call{fn, context};
    InitOnceExecuteOnce(&g_once, runOnceCallback, &call, nullptr);
}

std::string environment(const char* name) {
    std::wstring w = wide(name);
    // The first call answers the size with the terminating zero; the second the length copied, or
    // again a size when another thread made the value longer in between: then ask once more.
    DWORD size = GetEnvironmentVariableW(w.c_str(), nullptr, 0);
    for (int attempt = 0; attempt < 4 && size > 0; ++attempt) {
        std::wstring value(size, L'\0');
        DWORD n = GetEnvironmentVariableW(w.c_str(), value.data(), size);
        if (n < size) return narrow(value.c_str(), int(n));
        size = n;
    }
    return {};
}

std::vector<std::string> hostExecutableStrings() {
    std::vector<std::string> strings;
    // Room for the longest path Windows has (32,767 characters), on the heap rather than the
    // host's stack. A result that fills the buffer was cut short.
    const DWORD capacity = 32768;
    std::vector<wchar_t> path(capacity, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, path.data(), capacity);
    if (n == 0 || n >= capacity) return strings;
    strings.push_back(baseNameWithoutExtension(narrow(path.data(), int(n))));

    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.data(), &ignored);
    if (size == 0) return strings;
    std::vector<unsigned char> info(size);
    if (!GetFileVersionInfoW(path.data(), 0, size, info.data())) return strings;
    struct Translation { WORD language, codePage; };
    Translation* translations = nullptr;
    UINT bytes = 0;
    if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translations), &bytes))
        return strings;
    for (UINT i = 0; i < bytes / sizeof(Translation); ++i) {
        for (const wchar_t* key : {L"CompanyName", L"ProductName", L"FileDescription"}) {
            wchar_t query[128];
            unsigned language = translations[i].language, codePage = translations[i].codePage;
            if (swprintf(query, 128, L"\\StringFileInfo\\%04x%04x\\%ls", language, codePage, key) < 0) continue;
            wchar_t* value = nullptr;
            UINT length = 0;
            if (VerQueryValueW(info.data(), query, reinterpret_cast<LPVOID*>(&value), &length) && length > 0)
                strings.push_back(narrow(value, int(length)));
        }
    }
    return strings;
}

char separator() { return '\\'; }

#else
// ---------------------------------------------------------------------------------------------
// POSIX (Linux)

namespace {

std::string homeFolder() {
    std::string home = environment("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(getuid())) return pw->pw_dir ? pw->pw_dir : "";
    return {};
}

// An XDG base folder: the variable when it holds an absolute path, else $HOME + fallback.
std::string xdgFolder(const char* variable, const char* fallback) {
    std::string value = environment(variable);
    if (!value.empty() && value[0] == '/') return value;
    std::string home = homeFolder();
    return home.empty() ? std::string() : home + fallback;
}

bool isPrivateOwnFolder(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
}

}  // namespace

std::string temporaryFolder() {
    std::string runtime = environment("XDG_RUNTIME_DIR");
    if (!runtime.empty() && runtime[0] == '/' && isPrivateOwnFolder(runtime)) return runtime;
    std::string cache = xdgFolder("XDG_CACHE_HOME", "/.cache");
    return cache.empty() ? std::string("/tmp") : cache;
}

std::string roamingAppDataFolder() { return xdgFolder("XDG_CONFIG_HOME", "/.config"); }

std::string documentsFolder() {
    // xdg-user-dirs: XDG_DOCUMENTS_DIR="$HOME/Documents" in the configuration folder's user-dirs.dirs.
    std::string home = homeFolder();
    std::ifstream in(roamingAppDataFolder() + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DOCUMENTS_DIR=";
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
        if (!value.empty() && value[0] == '/') return value;
    }
    return home.empty() ? std::string() : home + "/Documents";
}

bool makePrivateFolder(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    // Parents: ordinary folders, created private when missing.
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] != '/') continue;
        std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
    if (ok && (st.st_mode & 077) != 0) ok = fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok && isPrivateOwnFolder(path);
}

WriteResult writeNewFile(const std::string& path, const void* bytes, size_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0) return errno == EEXIST ? WriteResult::exists : WriteResult::failed;
    const char* p = static_cast<const char*>(bytes);
    bool ok = true;
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        size -= size_t(n);
    }
    ok = (::close(fd) == 0) && ok;
    return ok ? WriteResult::ok : WriteResult::failed;
}

std::vector<std::string> listFiles(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        if (lstat((folder + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
    }
    closedir(dir);
    return names;
}

int64_t fileTimeMs(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return 0;
    return int64_t(st.st_mtim.tv_sec) * 1000 + int64_t(st.st_mtim.tv_nsec / 1000000);
}

bool deleteFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool fileExists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

void randomBytes(uint8_t* out, size_t n) {
    while (n > 0) {
        ssize_t got = getrandom(out, n, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        out += got;
        n -= size_t(got);
    }
    if (n > 0) {  // no getrandom: fall back to the standard generator of the C library
        for (size_t i = 0; i < n; ++i) out[i] = uint8_t(std::rand());
    }
}

Library::~Library() { close(); }

bool Library::open(const std::string& path) {
    close();
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle != nullptr;
}

void* Library::find(const char* name) const { return handle == nullptr ? nullptr : dlsym(handle, name); }

void Library::close() {
    if (handle != nullptr) dlclose(handle);
    handle = nullptr;
}

namespace {
std::mutex g_onceLock;
bool g_onceDone = false;
}  // namespace

void runOncePerProcess(void (*fn)(void*), void* context) {
    const std::lock_guard<std::mutex> lock(g_onceLock);
    if (!g_onceDone) {
        fn(context);
        g_onceDone = true;
    }
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

std::vector<std::string> hostExecutableStrings() {
    std::vector<std::string> strings;
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) return strings;
    path[n] = '\0';
    // Executables carry no version information here: the file name is the only identity.
    strings.push_back(baseNameWithoutExtension(path));
    return strings;
}

char separator() { return '/'; }

#endif

}  // namespace vorna::platform
