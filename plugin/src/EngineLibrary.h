// One loaded copy of the engine library: its 50 bound entry points and the byte operations on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform.h"
#include "vorna_engine.h"

namespace vorna {

// The entry points the plug-in binds, in binding order; every one is required.
#define VORNA_ENGINE_BINDINGS(X)                                                                    \
    X(sw_buf) X(sw_buf_size) X(sw_bank) X(sw_bank_scan) X(sw_init) X(sw_publish) X(sw_param_count)  \
    X(sw_label) X(sw_steps) X(sw_steps_vary) X(sw_automatable) X(sw_choice_name) X(sw_value)        \
    X(sw_set_value) X(sw_set_plain) X(sw_text) X(sw_record) X(sw_apply) X(sw_encode) X(sw_decode)   \
    X(sw_changed) X(sw_clear_changed) X(sw_layout_hash) X(sw_live) X(sw_live_fx) X(sw_live_chaos)   \
    X(sw_live_voice_step) X(sw_live_pos) X(sw_live_env) X(sw_live_env_level) X(sw_live_lfo)         \
    X(sw_gated) X(sw_mod) X(sw_mod_values) X(sw_voices) X(sw_transport) X(sw_panic) X(sw_render)    \
    X(sw_midimap_learnable) X(sw_midimap_assign) X(sw_midimap_encode) X(sw_midimap_decode)          \
    X(sw_midimap_reset) X(sp_note_on) X(sp_note_off) X(sp_controller) X(sp_cc) X(sp_cc_last)        \
    X(sp_reset_controllers) X(sp_poll)

constexpr int kBankBytes = 81920;          // one user wavetable bank slot
constexpr int kBankSlots = 3;
constexpr int kMidiMapBytes = 385;         // format byte + 128 entries of 3 bytes
constexpr int kRenderChunk = 16;           // frames asked of sw_render at a time
constexpr double kEngineRate = 750000.0 / 17.0;

struct EngineLibrary {
#define VORNA_DECLARE_ENTRY(name) decltype(&::name) name = nullptr;
    VORNA_ENGINE_BINDINGS(VORNA_DECLARE_ENTRY)
#undef VORNA_DECLARE_ENTRY

    platform::Library module;
    std::string file;  // full path of this copy; empty until a name was chosen

    EngineLibrary() = default;
    ~EngineLibrary();
    EngineLibrary(const EngineLibrary&) = delete;
    EngineLibrary& operator=(const EngineLibrary&) = delete;

    // The exchange buffer's capacity, never negative.
    size_t bufferSize() const;

    // Clears the slot's 81,920 bytes, copies min(length, 81,920) bytes of the image, rescans.
    void installBank(int slot, const uint8_t* bytes, size_t length);
    // False for an empty map; true when the engine accepted the bytes.
    bool decodeMidiMap(const uint8_t* bytes, size_t length);
    // Writes the map into `out` and answers the byte count (0..385).
    int encodeMidiMap(uint8_t* out);
    std::vector<uint8_t> encodeMidiMap();
    // One parameter's record; answers the byte count written to `out` (at most `capacity`).
    size_t recordOf(int p, uint8_t* out, size_t capacity);
    std::vector<uint8_t> recordOf(int p);
    // False when the bytes do not fit the exchange buffer or the engine rejects them.
    bool applyRecords(const uint8_t* bytes, size_t length);
    bool decodePatch(const uint8_t* bytes, size_t length);
    std::vector<uint8_t> encodePatch();
    // Encodes this copy's patch and decodes it into `other` through the two exchange buffers,
    // with no allocation (the audio thread's rebuild).
    bool copyPatchTo(EngineLibrary& other);
};

// Bytes of an engine library to load, and the folder its copies go to.
struct EngineSource {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    std::string folder;
    std::string extension;  // ".so", ".dll"
};

// The embedded engine and the plug-in's engine folder.
EngineSource embeddedEngine();
std::string engineFolder();

// Writes a fresh copy of the library, loads it, binds the entry points and calls sw_init. On
// failure answers null and puts one message into errorText.
std::unique_ptr<EngineLibrary> loadEngine(std::string& errorText);
std::unique_ptr<EngineLibrary> loadEngine(const EngineSource& source, std::string& errorText);

// The once-per-process removal of copies older than an hour in `folder`; answers how many went.
int removeStaleEngines(const std::string& folder, const std::string& extension, int64_t nowMs);

// A copy file name: "engine-", 32 lower-case hex digits of a version-4 UUID, the extension.
std::string engineFileName(const std::string& extension);

}  // namespace vorna
