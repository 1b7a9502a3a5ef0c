// The command ring: one write per command under the writer lock, reads without any lock.
#include "CommandQueue.h"

#include <algorithm>
#include <cstring>

namespace vorna {

namespace {

// Frames each command as a 16-byte header followed by its payload. post builds the frame in
// staging, write copies it into the ring, and next takes the header out first and then as many
// payload bytes as the header announces, into readBuffer. Both directions go through fifo, which
// owns the positions, so there must be only one reader at a time.
void put32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
int32_t get32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

CommandQueue::CommandQueue() : ring(size_t(kRingBytes)), staging(size_t(kStagingBytes)), readBuffer(size_t(kStagingBytes)) {}

bool CommandQueue::post(int32_t kind, int32_t first, int32_t second, const uint8_t* payload, size_t length) {
    if (length > size_t(kMaxPayload) || (length > 0 && payload == nullptr)) return false;
    const juce::ScopedLock lock(writerLock);
    int total = kHeaderBytes + int(length);
    // Checked before anything is written, because prepareToWrite would grant a smaller size
    // instead of failing, and a shortened frame would make the reader take payload bytes for the
    // next header.
    if (total > fifo.getFreeSpace()) return false;
    put32(staging.data(), kind);
    put32(staging.data() + 4, first);
    put32(staging.data() + 8, second);
    put32(staging.data() + 12, int32_t(length));
    if (length > 0) std::memcpy(staging.data() + kHeaderBytes, payload, length);
    // Header and payload go in with one write, so finishedWrite publishes them together and a
    // reader that sees the header also finds its payload.
    write(staging.data(), total);
    return true;
}

void CommandQueue::write(const uint8_t* bytes, int n) {
    int start1, size1, start2, size2;
    fifo.prepareToWrite(n, start1, size1, start2, size2);
    if (size1 > 0) std::memcpy(ring.data() + start1, bytes, size_t(size1));
    // The second piece is the part that wraps: 20 bytes starting at 1,048,570 put 6 at the end of
    // the ring and 14 at its beginning.
    if (size2 > 0) std::memcpy(ring.data() + start2, bytes + size1, size_t(size2));
    fifo.finishedWrite(size1 + size2);
}

int CommandQueue::read(uint8_t* bytes, int n) {
    int start1, size1, start2, size2;
    fifo.prepareToRead(n, start1, size1, start2, size2);
    // A null destination still advances the read position, which is how dropAll and the loop in
    // next discard bytes.
    if (bytes != nullptr) {
        if (size1 > 0) std::memcpy(bytes, ring.data() + start1, size_t(size1));
        if (size2 > 0) std::memcpy(bytes + size1, ring.data() + start2, size_t(size2));
    }
    fifo.finishedRead(size1 + size2);
    return size1 + size2;
}

bool CommandQueue::next(Command& out) {
    if (fifo.getNumReady() < kHeaderBytes) return false;
    uint8_t header[kHeaderBytes];
    read(header, kHeaderBytes);
    out.kind = get32(header);
    out.first = get32(header + 4);
    out.second = get32(header + 8);
    int32_t length = get32(header + 12);
    // The writer never posts more than the staging buffer holds; a length beyond the read buffer
    // (only a damaged ring could say so) is read and thrown away in pieces.
    int wanted = std::clamp(int(length), 0, fifo.getNumReady());
    int kept = std::min(wanted, int(readBuffer.size()));
    out.length = size_t(read(readBuffer.data(), kept));
    for (int rest = wanted - kept; rest > 0;) {
        int n = read(nullptr, rest);
        if (n <= 0) break;
        rest -= n;
    }
    out.payload = readBuffer.data();
    return true;
}

void CommandQueue::dropAll() { read(nullptr, fifo.getNumReady()); }

}  // namespace vorna
