// The lanes bytes. Decoding reads the string twice: first only to judge it, so that damaged
// bytes change nothing, then to fill the lanes.
#include "lanes_bytes.h"

#include "byte_stream.h"
#include "bytes.h"
#include "engine_link.h"
#include "lane_edit.h"
#include "lane_finish.h"
#include "point_pool.h"
#include "synth/param_table.h"

namespace {

constexpr uint32_t kFormat = 1;
constexpr int32_t kHeaderBytes = 4;
// A parameter from 255 up takes two bytes, this one and the rest: 300 becomes 255, 45, and 255
// itself becomes 255, 0.
constexpr uint32_t kParamEscape = 255;
constexpr uint32_t kNoteFlag = 0x40;
constexpr uint32_t kSteppedFlag = 0x80;
constexpr uint32_t kBarsMask = 0x3f;
constexpr uint32_t kMaxBarsExponent = 7;
constexpr int32_t kDamaged = -1;
constexpr int32_t kDone = 0;

// A lane that has a parameter but no points gets no record, so it comes back empty after decoding.
bool has_record(const Lane& l) { return !lane_empty(l) && l.count > 0; }

int32_t bars_exponent(int32_t bars) {
    int32_t e = 0;
    while ((1 << e) < bars) ++e;
    return e;
}

void encode_lane(ByteWriter& w, const Lane& l) {
    w.byte(uint32_t(lane_index(l)));
    // SEQ_NOTES is too large even for the escaped form, so a note lane writes 0 here and its flag
    // alone tells what it is.
    uint32_t param = l.note_lane ? 0 : uint32_t(l.param);
    if (param < kParamEscape) {
        w.byte(param);
    } else {
        w.byte(kParamEscape);
        w.byte(param - kParamEscape);
    }
    w.byte(uint32_t(bars_exponent(l.bars)) | (l.note_lane ? kNoteFlag : 0) | (l.stepped ? kSteppedFlag : 0));
    w.varint(uint32_t(l.count));
    const SeqPoint* p = lane_points(l);
    int32_t tick = 0, value = 0;
    for (int32_t i = 0; i < l.count; ++i) {
        // Ticks increase strictly, so their differences are never negative. Values can fall as
        // well as rise and go through zigzag to keep small differences short in either direction.
        w.varint(uint32_t(p[i].tick - tick));
        w.varint(zigzag(p[i].value - value));
        tick = p[i].tick;
        value = p[i].value;
    }
}

struct LaneHead {
    uint32_t lane, param, flags, count;
};

// Reads one lane's points; false when they are damaged. With `fill`, they become the lane's.
bool read_points(ByteReader& r, const LaneHead& h, bool fill) {
    // The loop length comes from the record, because l.bars is set only later, by fill_lane.
    int32_t length = TICKS_PER_BAR << (h.flags & kBarsMask);
    Lane& l = lane(int32_t(h.lane));
    if (fill && !open_points(l, 0, int32_t(h.count))) return false;
    SeqPoint* p = fill ? lane_points(l) : nullptr;
    // 64-bit sums keep a huge difference from wrapping round into the valid range before it is
    // checked.
    int64_t tick = 0, value = 0;
    for (uint32_t i = 0; i < h.count; ++i) {
        int64_t next_tick = tick + r.varint();
        int64_t next_value = value + unzigzag(r.varint());
        // The first difference may be 0, for a point at tick 0; each later one must advance, since
        // the pool needs strictly increasing ticks.
        if (r.damaged || (i > 0 && next_tick <= tick) || next_tick >= length || next_value < 0 || next_value > SEQ_VALUE_MAX)
            return false;
        tick = next_tick;
        value = next_value;
        if (fill) p[i] = {uint16_t(tick), uint16_t(value)};
    }
    return true;
}

void fill_lane(const LaneHead& h) {
    Lane& l = lane(int32_t(h.lane));
    // The count is not set here: open_points has already raised it from 0 while the points were
    // read.
    l.bars = 1 << (h.flags & kBarsMask);
    l.note_lane = (h.flags & kNoteFlag) != 0;
    l.stepped = !l.note_lane && (h.flags & kSteppedFlag) != 0;
    l.param = l.note_lane ? SEQ_NOTES : int32_t(h.param);
    l.last_applied = SEQ_NONE;
}

// Reads the lane records; with `fill`, into the lanes (cleared before). kDamaged or kDone.
int32_t read_lanes(const uint8_t* bytes, int32_t n, bool fill) {
    // Reading starts at byte 3, the record count, after the format byte and the two tempo bytes.
    ByteReader r = {bytes, n, kHeaderBytes - 1, false};
    uint32_t records = r.byte();
    uint32_t filled = 0;
    // The room is counted from a whole pool rather than asked of the real one, which still holds
    // the old lanes during the judging pass. Both passes therefore stop at the same record.
    int32_t free_points = SEQ_POOL_POINTS;
    for (uint32_t i = 0; i < records; ++i) {
        LaneHead h;
        h.lane = r.byte();
        h.param = r.byte();
        if (h.param == kParamEscape) h.param += r.byte();
        h.flags = r.byte();
        h.count = r.varint();
        if (r.damaged) return kDamaged;
        // The lane number is tested first, so the shift by it stays within the 32 bits of the
        // mask. A second record for the same lane also ends the reading.
        bool impossible = h.lane >= uint32_t(SEQ_LANES) || (filled >> h.lane & 1u) || h.param >= uint32_t(PARAM_COUNT) ||
                          (h.flags & kBarsMask) > kMaxBarsExponent || h.count > uint32_t(free_points);
        if (impossible) return kDone;
        if (!read_points(r, h, fill)) return kDamaged;
        if (fill) fill_lane(h);
        filled |= 1u << h.lane;
        free_points -= int32_t(h.count);
    }
    return kDone;
}

void clear_lanes_without_laneable_parameter() {
    // Such a lane is cleared only after all records are read, so the records behind it still load.
    for (Lane& l : seq().lanes)
        if (lane_is_parameter(l) && !seq_param_laneable(l.param)) lane_clear(l);
}

}  // namespace

int32_t lanes_encode(uint8_t* out, int32_t room) {
    int32_t lanes = 0;
    for (const Lane& l : seq().lanes) lanes += has_record(l) ? 1 : 0;
    if (lanes == 0) return 0;
    ByteWriter w = {out, room, 0};
    w.byte(kFormat);
    uint32_t tempo = uint32_t(seq_tempo_bpm());
    // The tempo goes low byte first: 300 is written as 44, 1.
    w.byte(tempo & 0xff);
    w.byte(tempo >> 8);
    w.byte(uint32_t(lanes));
    for (const Lane& l : seq().lanes)
        if (has_record(l)) encode_lane(w, l);
    return w.count;
}

int32_t lanes_decode(const uint8_t* bytes, int32_t n) {
    // The length is tested before the first byte is read, and the judging pass runs before any
    // lane is touched.
    if (n < kHeaderBytes || bytes[0] != kFormat || read_lanes(bytes, n, false) == kDamaged) return kDamaged;
    // Held keys and touches end in the old lanes, which are then cleared, so the filling pass
    // starts with an empty pool.
    finish_all_lanes();
    for (Lane& l : seq().lanes) lane_clear(l);
    int32_t bpm = int32_t(get_u16(bytes + 1));
    // A tempo out of range is passed over and the current one stays; the lanes still load.
    if (bpm >= TEMPO_MIN && bpm <= TEMPO_MAX) seq_set_tempo_bpm(bpm);
    read_lanes(bytes, n, true);
    clear_lanes_without_laneable_parameter();
    advance_version();
    return kDone;
}
