// Knob-touch recording. One sample per tick reaches the filter: the knob value last seen during
// that tick. Every point the filter keeps starts a straight segment that passes within 196 knob
// units of every sample it replaces; kept points wait in a short pending list and are written on
// every poll, replacing the old curve behind them.
#include "touch_record.h"

#include "engine_link.h"
#include "lane_roles.h"
#include "lane_value.h"
#include "point_pool.h"

namespace {

constexpr int32_t kSlopeTolerance = 196 * 256;  // knob units x 256
constexpr int32_t kWidestSlope = 2147483647;

int32_t slope(int64_t rise_x256, int64_t dt) { return int32_t(rise_x256 / dt); }

// The old curve's next point after absolute tick a that the touch has not written yet.
bool next_old_point(const Lane& l, int64_t a, TimedValue& next) {
    const TouchRecord& r = l.touch;
    const SeqPoint* p = lane_points(l);
    int32_t n = l.count, length = lane_ticks(l);
    if (n == 0) return false;
    int32_t f = loop_tick(a, length);
    int32_t k = points_below(l, f + 1);
    for (int32_t i = 0; i < n; ++i) {
        const SeqPoint& candidate = p[(k + i) % n];
        int32_t distance = loop_tick(int64_t(candidate.tick) - f, length);
        int64_t b = a + (distance == 0 ? length : distance);
        if (b >= r.start + length) return false;
        if (!r.started || b < r.start || b > r.last_pending.tick) {
            next = {b, candidate.value};
            return true;
        }
    }
    return false;
}

// Follows the old curve to tick t and takes its value one tick later.
void old_curve_step(Lane& l, int64_t t) {
    TouchRecord& r = l.touch;
    while (r.next_old_valid && r.next_old.tick <= t + 1) {
        r.previous_old = r.next_old;
        r.next_old_valid = next_old_point(l, r.previous_old.tick, r.next_old);
    }
    const TimedValue& a = r.previous_old;
    const TimedValue& b = r.next_old;
    r.old_value = a.value;
    if (!l.stepped && r.next_old_valid && a.tick < b.tick)
        r.old_value = a.value + int32_t(int64_t(b.value - a.value) * (t + 1 - a.tick) / (b.tick - a.tick));
}

// Writes the pending points over the old curve; the final commit also writes the anchors.
void commit(Lane& l, bool final) {
    TouchRecord& r = l.touch;
    int32_t length = lane_ticks(l);
    int64_t end;
    if (final) {
        end = r.filter_sample.tick;
    } else {
        if (r.pending_count == 0) return;
        end = r.commit + r.pending[r.pending_count - 1].tick;
    }
    if (r.commit <= end) erase_span(l, r.commit, end);
    for (int32_t i = 0; i < r.pending_count; ++i)
        put_point(l, loop_tick(r.commit + r.pending[i].tick, length), r.pending[i].value);
    r.commit = end + 1;
    r.pending_count = 0;
    if (!final || (end - r.start) + 2 >= length) return;
    put_point(l, loop_tick(r.start - 1, length), r.was_empty ? r.filter_sample.value : r.before_value);
    if (!r.was_empty) put_point(l, loop_tick(end + 1, length), r.old_value);
}

void push(Lane& l, const TimedValue& s) {
    TouchRecord& r = l.touch;
    if (r.pending_count == SEQ_PENDING_POINTS) commit(l, false);
    r.pending[r.pending_count++] = {uint16_t(s.tick - r.commit), uint16_t(s.value)};
    r.last_pending = s;
}

void filter(Lane& l, const TimedValue& s) {
    TouchRecord& r = l.touch;
    if (!r.started) {
        r.started = true;
        push(l, s);
        r.slope_low = -kWidestSlope;
        r.slope_high = kWidestSlope;
    } else if (l.stepped) {
        if (s.value != r.last_pending.value) push(l, s);
    } else {
        int64_t rise = int64_t(s.value - r.last_pending.value) * 256;
        int64_t dt = s.tick - r.last_pending.tick;
        int32_t high = slope(rise + kSlopeTolerance, dt), low = slope(rise - kSlopeTolerance, dt);
        high = high < r.slope_high ? high : r.slope_high;
        low = low > r.slope_low ? low : r.slope_low;
        if (low > high) {
            push(l, r.filter_sample);
            rise = int64_t(s.value - r.filter_sample.value) * 256;
            dt = s.tick - r.filter_sample.tick;
            high = slope(rise + kSlopeTolerance, dt);
            low = slope(rise - kSlopeTolerance, dt);
        }
        r.slope_high = high;
        r.slope_low = low;
    }
    r.filter_sample = s;
}

Lane* lane_of_param(int32_t p) {
    for (Lane& l : seq().lanes)
        if (lane_is_parameter(l) && l.param == p) return &l;
    return nullptr;
}

Lane* lane_to_take() {
    Lane& preferred = lane(seq().preferred);
    if (lane_empty(preferred)) return &preferred;
    for (Lane& l : seq().lanes)
        if (lane_empty(l)) return &l;
    return nullptr;
}

}  // namespace

bool touch_param(int32_t p, uint32_t now_ms) {
    Lane* l = lane_of_param(p);
    if (!l) {
        if (!seq().recording || !seq_param_laneable(p)) return true;
        l = lane_to_take();
        if (!l) return false;
        l->param = p;
        l->stepped = seq_param_stepped(p);
        advance_version();
    }
    l->touch_time = now_ms;
    l->last_applied = SEQ_NONE;
    if (seq().recording && seq().playing && !l->touch.touching) touch_begin(*l, seq_current_tick());
    return true;
}

void touch_begin(Lane& l, int64_t t) {
    TouchRecord& r = l.touch;
    r = TouchRecord{};
    r.touching = true;
    r.last_sample = {t, seq_knob(l.param)};
    r.commit = r.start = t;
    r.was_empty = l.count == 0;
    l.stepped = seq_param_stepped(l.param);
    if (r.was_empty) return;
    int32_t length = lane_ticks(l);
    r.before_value = parameter_value(l, int64_t(loop_tick(t - 1, length)) * 256);
    int32_t f = loop_tick(t, length);
    int32_t k = points_below(l, f + 1);
    const SeqPoint& p = lane_points(l)[k > 0 ? k - 1 : l.count - 1];
    r.previous_old = {t - loop_tick(int64_t(f) - p.tick, length), p.value};
    r.next_old_valid = next_old_point(l, r.previous_old.tick, r.next_old);
    old_curve_step(l, t);
}

void touch_step(Lane& l, int64_t t, uint32_t now_ms) {
    TouchRecord& r = l.touch;
    // A transport moved back under the touch (restarted from outside) ends it as well.
    bool went_back = t < r.last_sample.tick;
    if (!seq().recording || !seq().playing || now_ms - l.touch_time > TOUCH_HOLD_MS ||
        (t - r.start) + 1 >= lane_ticks(l) || went_back) {
        touch_finish(l);
        return;
    }
    if (!r.was_empty) old_curve_step(l, t);
    int32_t k = seq_knob(l.param);
    if (t != r.last_sample.tick) filter(l, r.last_sample);
    r.last_sample = {t, k};
    commit(l, false);
}

void touch_finish(Lane& l) {
    TouchRecord& r = l.touch;
    filter(l, r.last_sample);
    if (r.started && r.filter_sample.tick != r.last_pending.tick && !l.stepped) push(l, r.filter_sample);
    commit(l, true);
    r.touching = false;
    l.last_applied = SEQ_NONE;
    if (l.count == 0) lane_make_empty(l);
}
