// The lanes as one byte string: a format version, the tempo, and a record per lane that has a
// parameter and points (lane, parameter, flags, point count, then per point the tick and value
// as differences from the previous point).
#pragma once

#include <stdint.h>

// Writes the lanes bytes into `out` (at most `room` of them); the byte count, which is above
// room when they did not fit, and 0 when no lane has points.
int32_t lanes_encode(uint8_t* out, int32_t room);
// Replaces the lanes (and the tempo) by the bytes: 0 done, including strings that stop at an
// impossible lane or parameter or at more points than remain (the lanes read before it stay);
// -1 for damaged bytes, which leave the lanes and the tempo as they were.
int32_t lanes_decode(const uint8_t* bytes, int32_t n);
