// Engine start-up, sound choice and the block loop, through the C interface only.
#include "engine_session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "note_queue_room.h"
#include "vorna_engine.h"

namespace {

// Puts the engine on one sound and then plays timed events on it, handing rendered audio to a sink
// block by block. start_engine comes first, since it initialises the engine that play_events then
// drives; both work on state kept behind the sw_ and sp_ calls, not in objects of their own.
// play_events alternates between sending the events that are due and rendering up to the next one,
// and it ends when the sink declines more or something fails. preset_list initialises the engine
// itself and needs no sound.
constexpr int32_t kMaxBlock = 128;
constexpr int kMaxLoadBlocks = 4096;  // silent blocks allowed for wavetables to load before the first note

constexpr int32_t kBendController = 2;  // sp_controller's pitch bend

// Rounds to the nearest frame: 0.01 s is 441.18 frames, so the event falls on frame 441.
int64_t frame_of(const NoteEvent& e) { return std::llround(e.seconds * kEngineRate); }

const char kTablesUnloaded[] = "the engine did not finish loading the sound's wavetables";

// Runs the engine's table loader until the published sound's wavetables are in place.
bool tables_loaded() {
    // The count is bounded so that tables that never finish become an error and not an endless
    // wait.
    for (int blocks = 0; blocks < kMaxLoadBlocks; ++blocks)
        if (sw_poll()) return true;
    return false;
}

// A parameter move as the note list writes it.
std::string move_text(const NoteEvent& e) {
    char text[64];
    // Same form as in the note list, e.g. "param:0:32:20000", so the user can find the entry that
    // failed.
    std::snprintf(text, sizeof text, "param:%g:%d:%d", e.seconds, int(e.number), int(e.value));
    return text;
}

// Bend and controllers go straight to the engine; a parameter move is an edit, then published; a
// preset change is published with its wavetables loaded.
Status move(const NoteEvent& e) {
    switch (e.kind) {
        case EventKind::kBend: sp_controller(kBendController, e.value); break;
        case EventKind::kController: sp_controller(e.number, e.value); break;
        case EventKind::kParam:
            if (!sw_set_value(e.number, e.value))
                return Error{move_text(e) + ": parameter " + std::to_string(e.number) + " (" + sw_label(e.number) +
                             ") takes no knob value"};
            sw_publish();
            break;
        case EventKind::kPreset:
            sw_preset_load(e.number);
            sw_publish();
            if (!tables_loaded()) return Error{"preset " + std::to_string(e.number) + ": " + kTablesUnloaded};
            break;
        // play_events sends notes itself, because they must first find room in the queue.
        case EventKind::kNote: break;
    }
    return Done{};
}

}  // namespace

Result<std::string> start_engine(std::optional<int32_t> preset, const std::optional<std::vector<uint8_t>>& patch) {
    sw_init();
    const int32_t presets = sw_preset_count();
    std::string sound;
    if (preset) {
        if (*preset >= presets) {
            // Told apart because the range in the other message would read 0..-1.
            if (presets == 0)
                return Error{"preset " + std::to_string(*preset) + " does not exist: the engine has no factory presets"};
            return Error{"preset " + std::to_string(*preset) + " does not exist: the factory presets are 0.." +
                         std::to_string(presets - 1)};
        }
        sw_preset_load(*preset);
        sound = "factory preset " + std::to_string(*preset) + " \"" + sw_preset_name(*preset) + "\"";
    } else if (patch) {
        // Must come before the copy, which writes straight into the engine's buffer.
        if (int64_t(patch->size()) > sw_buf_size())
            return Error{"the patch has " + std::to_string(patch->size()) + " bytes, more than the " +
                         std::to_string(sw_buf_size()) + " a patch may have"};
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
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
    // The branches above only choose the sound; publishing and the wait for its tables are common
    // to them.
    sw_publish();
    if (!tables_loaded()) return Error{kTablesUnloaded};
    return sound;
}

Status play_events(const std::vector<NoteEvent>& events, const BlockSink& sink) {
    // Looks through the whole list before the first block, so a wrong number near the end fails at
    // once and not after a long rendering.
    for (const NoteEvent& e : events)
        if (e.kind == EventKind::kParam && e.number >= sw_param_count())
            return Error{move_text(e) + ": there is no parameter " + std::to_string(e.number) + " (0.." +
                         std::to_string(sw_param_count() - 1) + ")"};
    int64_t pos = 0;
    size_t next = 0;
    vorna::NoteQueueRoom room;
    for (;;) {
        bool full = false;
        // Events held back by a full queue lie before pos by now, hence <= and not ==.
        for (; next < events.size() && frame_of(events[next]) <= pos; ++next) {
            const NoteEvent& e = events[next];
            if (e.kind != EventKind::kNote) {
                Status moved = move(e);
                if (!moved) return moved;
                continue;
            }
            const int queued = e.velocity > 0 ? vorna::kNoteOnEvents : vorna::kNoteOffEvents;
            full = !room.fits(queued);
            // Leaves next on the event that did not fit, so it is tried again after one more frame
            // and the order is kept.
            if (full) break;
            room.queued(queued);
            if (e.velocity > 0) sp_note_on(e.note, e.velocity);
            else sp_note_off(e.note);
        }
        int64_t n = kMaxBlock;
        // Otherwise a block stops where the next event is due: with one at frame 441 the blocks
        // are 128, 128, 128 and 57 frames. After the last event they are full blocks until the
        // sink returns false.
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

std::string preset_list() {
    static const char* const kCategories[] = {"BASS", "LEAD", "MISC", "PAD", "PLUCK", "SEQ", "SYNTH"};
    sw_init();
    std::string out;
    char line[64];
    for (int32_t i = 0; i < sw_preset_count(); ++i) {
        const int32_t c = sw_preset_category(i);
        // The bound 7 is the length of kCategories; a category outside it prints as "?".
        std::snprintf(line, sizeof line, "%3d  %-5s  %s\n", int(i), c >= 0 && c < 7 ? kCategories[c] : "?", sw_preset_name(i));
        out += line;
    }
    return out;
}
