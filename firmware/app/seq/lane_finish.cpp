// Ending what is being recorded into a lane: its held key, then its touch.
#include "lane_finish.h"

#include "key_record.h"
#include "touch_record.h"

void finish_lane(Lane& l) {
    key_finish_held(l);
    if (l.touch.touching) touch_finish(l);
}

void finish_all_lanes() {
    for (Lane& l : seq().lanes) finish_lane(l);
}
