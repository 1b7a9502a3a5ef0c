// Writing, loading, binding and unloading engine copies, and the byte operations on one copy.
#include "EngineLibrary.h"

#include <algorithm>
#include <cstring>

#include "EngineBlob.h"

namespace vorna {

namespace {

// Gives every engine instance a library file of its own: loadEngine writes the bytes under a
// random name, opens the module, binds its functions and initialises it, and the destructor
// unloads it and deletes the file. Patches and records then travel through the engine's exchange
// buffer, sw_buf. Input is copied there before sw_apply or sw_decode, and output is picked up
// there after sw_record or sw_encode, before another call can reuse the buffer.
constexpr int64_t kStaleAfterMs = 3600000;  // copies older than an hour belong to crashed sessions
constexpr int kNameAttempts = 4;            // fresh names tried when one is somehow taken

#ifdef _WIN32
constexpr const char* kLibraryExtension = ".dll";
#else
constexpr const char* kLibraryExtension = ".so";
#endif

bool endsWith(const std::string& s, const std::string& tail) {
    // The size test comes first because the unsigned subtraction would wrap for a name shorter
    // than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

struct CleanUp {
    std::string folder, extension;
};

void cleanUpOnce(void* context) {
    // The context points at a local variable of loadEngine, so it must not be kept beyond that
    // call.
    auto* c = static_cast<CleanUp*>(context);
    removeStaleEngines(c->folder, c->extension, platform::nowMs());
}

}  // namespace

EngineSource embeddedEngine() {
    return EngineSource{engineBinary(), engineBinarySize(), engineFolder(), kLibraryExtension};
}

std::string engineFolder() {
    std::string temp = platform::temporaryFolder();
    return temp + platform::separator() + "VORNA-engine";
}

int removeStaleEngines(const std::string& folder, const std::string& extension, int64_t nowMs) {
    int removed = 0;
    for (const std::string& name : platform::listFiles(folder)) {
        if (!endsWith(name, extension)) continue;
        std::string path = folder + platform::separator() + name;
        // With nowMs at 10,000,000 the limit is 6,400,000: a file stamped 6,399,999 is deleted,
        // one stamped 6,400,000 stays. A file that cannot be deleted is skipped and not counted.
        if (platform::fileTimeMs(path) < nowMs - kStaleAfterMs && platform::deleteFile(path)) ++removed;
    }
    return removed;
}

std::string engineFileName(const std::string& extension) {
    uint8_t id[16];
    platform::randomBytes(id, sizeof(id));
    // These two lines set the UUID's version and variant bits and leave the rest random: 0xa7 in
    // byte 6 becomes 0x47, and 0xe5 in byte 8 becomes 0xa5.
    id[6] = uint8_t((id[6] & 0x0f) | 0x40);
    id[8] = uint8_t((id[8] & 0x3f) | 0x80);
    static const char hex[] = "0123456789abcdef";
    std::string name = "engine-";
    for (uint8_t b : id) {
        name += hex[b >> 4];
        name += hex[b & 15];
    }
    return name + extension;
}

std::unique_ptr<EngineLibrary> loadEngine(std::string& errorText) { return loadEngine(embeddedEngine(), errorText); }

std::unique_ptr<EngineLibrary> loadEngine(const EngineSource& source, std::string& errorText) {
    CleanUp cleanUp{source.folder, source.extension};
    platform::runOncePerProcess(cleanUpOnce, &cleanUp);

    if (!platform::makePrivateFolder(source.folder)) {
        errorText = "Could not make " + source.folder;
        return nullptr;
    }

    auto engine = std::make_unique<EngineLibrary>();
    platform::WriteResult written = platform::WriteResult::failed;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        engine->file = source.folder + platform::separator() + engineFileName(source.extension);
        written = platform::writeNewFile(engine->file, source.bytes, source.size);
        // Only a name collision is worth another try; success and a real write error both end the
        // loop.
        if (written != platform::WriteResult::exists) break;
    }
    // Returning destroys the engine, and its destructor deletes the file it names. After a failed
    // write the name stays set, so a partly written file is removed too.
    if (written != platform::WriteResult::ok) {
        errorText = "Could not write " + engine->file;
        if (written == platform::WriteResult::exists) engine->file.clear();  // not ours: leave it alone
        return nullptr;
    }

    if (!engine->module.open(engine->file)) {
        platform::deleteFile(engine->file);
        errorText = "Could not load the engine (" + engine->file + ")";
        return nullptr;
    }

// Looks up one function by its own name and stores it in the member of that name. A missing one
// abandons the load, and the destructor then closes the module and deletes the copy, so a returned
// engine has no null entry.
#define VORNA_BIND_ENTRY(name)                                                              \
    engine->name = reinterpret_cast<decltype(engine->name)>(engine->module.find(#name));    \
    if (engine->name == nullptr) {                                                          \
        errorText = "The engine has no " #name;                                             \
        return nullptr;                                                                     \
    }
    VORNA_ENGINE_BINDINGS(VORNA_BIND_ENTRY)
#undef VORNA_BIND_ENTRY

    engine->sw_init();
    return engine;
}

EngineLibrary::~EngineLibrary() {
    // The module is closed before its file is deleted, since Windows refuses to delete a library
    // that is still loaded.
    module.close();
    if (!file.empty() && platform::fileExists(file)) platform::deleteFile(file);
}

size_t EngineLibrary::bufferSize() const {
    int32_t n = sw_buf_size();
    // A negative size must become 0 here, as converting it to size_t would give a huge capacity
    // and defeat the checks that rely on it.
    return n > 0 ? size_t(n) : 0;
}

void EngineLibrary::installBank(int slot, const uint8_t* bytes, size_t length) {
    uint8_t* storage = sw_bank(slot);
    if (storage == nullptr) return;
    // The whole slot is cleared so that a shorter image leaves no tail of the previous bank
    // behind. Null or empty input therefore leaves a zeroed slot, which is scanned as well.
    std::memset(storage, 0, kBankBytes);
    size_t n = std::min(length, size_t(kBankBytes));
    if (n > 0 && bytes != nullptr) std::memcpy(storage, bytes, n);
    sw_bank_scan(slot);
}

bool EngineLibrary::decodeMidiMap(const uint8_t* bytes, size_t length) {
    if (length == 0 || bytes == nullptr || length > size_t(INT32_MAX)) return false;
    return sw_midimap_decode(bytes, int32_t(length)) == 0;
}

int EngineLibrary::encodeMidiMap(uint8_t* out) {
    int32_t n = sw_midimap_encode(out, kMidiMapBytes);
    // A negative answer becomes 0, so the vector overload can use the count as an end offset into
    // its array.
    return std::clamp(int(n), 0, kMidiMapBytes);
}

std::vector<uint8_t> EngineLibrary::encodeMidiMap() {
    uint8_t map[kMidiMapBytes];
    int n = encodeMidiMap(map);
    return std::vector<uint8_t>(map, map + n);
}

size_t EngineLibrary::recordOf(int p, uint8_t* out, size_t capacity) {
    int32_t n = sw_record(p);
    // The smallest of the three limits wins: a 40-byte record with a capacity of 32 is cut to 32
    // bytes, and a negative answer from the engine copies nothing.
    size_t count = std::min({n > 0 ? size_t(n) : size_t(0), bufferSize(), capacity});
    const uint8_t* buf = sw_buf();
    if (buf == nullptr) return 0;
    std::memcpy(out, buf, count);
    return count;
}

std::vector<uint8_t> EngineLibrary::recordOf(int p) {
    std::vector<uint8_t> bytes(bufferSize());
    // The vector starts at the full exchange capacity and is then trimmed to the bytes really
    // written.
    bytes.resize(recordOf(p, bytes.data(), bytes.size()));
    return bytes;
}

bool EngineLibrary::applyRecords(const uint8_t* bytes, size_t length) {
    uint8_t* buf = sw_buf();
    // Oversized input is refused before the copy, so the exchange buffer keeps its contents and
    // the engine is not asked to apply anything.
    if (buf == nullptr || bufferSize() < length) return false;
    if (length > 0) std::memcpy(buf, bytes, length);
    return sw_apply(int32_t(length), 0) == 0;
}

bool EngineLibrary::decodePatch(const uint8_t* bytes, size_t length) {
    uint8_t* buf = sw_buf();
    if (buf == nullptr || bufferSize() < length) return false;
    if (length > 0) std::memcpy(buf, bytes, length);
    return sw_decode(int32_t(length)) == 0;
}

std::vector<uint8_t> EngineLibrary::encodePatch() {
    int32_t n = sw_encode();
    const uint8_t* buf = sw_buf();
    size_t count = std::min(n > 0 ? size_t(n) : size_t(0), bufferSize());
    if (buf == nullptr) return {};
    return std::vector<uint8_t>(buf, buf + count);
}

bool EngineLibrary::copyPatchTo(EngineLibrary& other) {
    int32_t n = sw_encode();
    const uint8_t* from = sw_buf();
    uint8_t* to = other.sw_buf();
    if (n < 0 || from == nullptr || to == nullptr) return false;
    size_t count = size_t(n);
    // A patch too large for either buffer is refused, not shortened as in encodePatch, so the
    // other engine never decodes a partial one. The other engine must be a different copy, because
    // memcpy needs two separate buffers.
    if (count > bufferSize() || count > other.bufferSize()) return false;
    std::memcpy(to, from, count);
    return other.sw_decode(n) == 0;
}

}  // namespace vorna
