// Commands from the message thread to the audio thread: a locked writer side and a lock-free,
// allocation-free reader side over one byte ring.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace vorna {

class CommandQueue {
public:
    static constexpr int kRingBytes = 1048576;
    static constexpr int kStagingBytes = 81984;
    static constexpr int kHeaderBytes = 16;  // kind, first, second, payload length: 32-bit each
    static constexpr int kMaxPayload = kStagingBytes - kHeaderBytes;

    enum Kind : int32_t { patch = 0, records = 1, note = 2, panic = 3, transport = 4, bank = 5, midimap = 6 };

    struct Command {
        int32_t kind = 0, first = 0, second = 0;
        const uint8_t* payload = nullptr;  // in the reader's buffer, valid until the next read
        size_t length = 0;
    };

    CommandQueue();

    // Any thread but the audio thread. Writes the whole command or nothing; false when it does not
    // fit the staging buffer or the ring's free space.
    bool post(int32_t kind, int32_t first, int32_t second, const uint8_t* payload, size_t length);

    // The reader (audio thread): the next whole command, or false when fewer than 16 bytes wait.
    bool next(Command& out);
    // The reader: forgets everything that waits.
    void dropAll();
    int bytesWaiting() const { return fifo.getNumReady(); }

private:
    void write(const uint8_t* bytes, int n);
    int read(uint8_t* bytes, int n);

    juce::CriticalSection writerLock;
    juce::AbstractFifo fifo{kRingBytes};
    std::vector<uint8_t> ring, staging, readBuffer;
};

}  // namespace vorna
