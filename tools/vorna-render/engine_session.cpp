// Engine start-up, sound choice and the block loop, through the C interface only.
#include "engine_session.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "note_queue_room.h"
#include "vorna_engine.h"

namespace {

constexpr int32_t kMaxBlock = 128;
constexpr int kMaxLoadBlocks = 4096;  // silent blocks allowed for wavetables to load before the first note

int64_t frame_of(const NoteEvent& e) { return std::llround(e.seconds * kEngineRate); }

}  // namespace

Result<std::string> start_engine(std::optional<int32_t> preset, const std::optional<std::vector<uint8_t>>& patch) {
    sw_init();
    const int32_t presets = sw_preset_count();
    std::string sound;
    if (preset) {
        if (*preset >= presets) {
            if (presets == 0)
                return Error{"preset " + std::to_string(*preset) + " does not exist: the engine has no factory presets"};
            return Error{"preset " + std::to_string(*preset) + " does not exist: the factory presets are 0.." +
                         std::to_string(presets - 1)};
        }
        sw_preset_load(*preset);
        sound = "factory preset " + std::to_string(*preset) + " \"" + sw_preset_name(*preset) + "\"";
    } else if (patch) {
        if (int64_t(patch->size()) > sw_buf_size())
            return Error{"the patch has " + std::to_string(patch->size()) + " bytes, more than the " +
                         std::to_string(sw_buf_size()) + " a patch may have"};
        if (!patch->empty()) std::memcpy(sw_buf(), patch->data(), patch->size());
        if (sw_decode(int32_t(patch->size())) != 0)
            return Error{"malformed patch: its last record runs past the end of the bytes"};
        sound = "the patch";
    } else if (presets > 0) {
        sw_preset_load(0);
        sound = std::string("factory preset 0 \"") + sw_preset_name(0) + "\"";
    } else {
        sound = "the default sound";
    }
    sw_publish();
    int blocks = 0;
    while (!sw_poll())
        if (++blocks == kMaxLoadBlocks) return Error{"the engine did not finish loading the sound's wavetables"};
    return sound;
}

Status play_events(const std::vector<NoteEvent>& events, const BlockSink& sink) {
    int64_t pos = 0;
    size_t next = 0;
    vorna::NoteQueueRoom room;
    for (;;) {
        bool full = false;
        for (; next < events.size() && frame_of(events[next]) <= pos; ++next) {
            const NoteEvent& e = events[next];
            const int queued = e.velocity > 0 ? vorna::kNoteOnEvents : vorna::kNoteOffEvents;
            full = !room.fits(queued);
            if (full) break;
            room.queued(queued);
            if (e.velocity > 0) sp_note_on(e.note, e.velocity);
            else sp_note_off(e.note);
        }
        int64_t n = kMaxBlock;
        if (full) n = 1;  // the rest of this instant's events follow frame by frame as the queue empties
        else if (next < events.size()) n = std::min(n, frame_of(events[next]) - pos);
        const float* block = sw_render(int32_t(n));
        sp_poll();
        pos += n;
        room.rendered();
        Result<bool> more = sink(block, size_t(n));
        if (!more) return Error{more.message()};
        if (!*more) return Done{};
    }
}
