// Hand-built Standard MIDI Files for the tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

inline Bytes be(uint32_t v, int bytes) {
    Bytes b;
    // The highest byte goes first: be(480, 2) gives 01 E0.
    for (int i = bytes - 1; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
    return b;
}

// A variable-length number.
inline Bytes vlq(uint32_t v) {
    // The lowest seven bits form the last byte, with bit 7 clear; higher groups go in front with
    // bit 7 set. 480 = 3 × 128 + 96 gives 83 60, and 0 still gives one byte.
    Bytes b{uint8_t(v & 0x7F)};
    while (v >>= 7) b.insert(b.begin(), uint8_t(0x80 | (v & 0x7F)));
    return b;
}

inline Bytes chunk(const char* id, const Bytes& body) {
    Bytes b(id, id + 4);
    // The length counts the body alone, without the eight bytes of id and length.
    append(b, be(uint32_t(body.size()), 4));
    append(b, body);
    return b;
}

inline Bytes header(uint16_t format, uint16_t tracks, uint16_t division) {
    Bytes body = be(format, 2);
    append(body, be(tracks, 2));
    append(body, be(division, 2));
    return chunk("MThd", body);
}

// Track events: each is a delta time followed by the event's bytes.
struct Ev {
    uint32_t delta;
    Bytes bytes;
};

inline Bytes track(std::initializer_list<Ev> events, bool end = true) {
    Bytes body;
    for (const Ev& e : events) {
        append(body, vlq(e.delta));
        append(body, e.bytes);
    }
    // The end-of-track event follows at delta 0, so it adds no time after the last event.
    if (end) append(body, {0x00, 0xFF, 0x2F, 0x00});
    return chunk("MTrk", body);
}

// The tempo has three bytes, so bits above 0xFFFFFF are dropped; 500000 gives 07 A1 20.
inline Bytes tempo(uint32_t us_per_quarter) { return {0xFF, 0x51, 0x03, uint8_t(us_per_quarter >> 16), uint8_t(us_per_quarter >> 8), uint8_t(us_per_quarter)}; }

inline Bytes smf(uint16_t format, uint16_t division, std::initializer_list<Bytes> tracks) {
    Bytes b = header(format, uint16_t(tracks.size()), division);
    for (const Bytes& t : tracks) append(b, t);
    return b;
}
