// The audio thread allocates nothing and calls nothing that waits: every processBlock is counted,
// from the first (which rebuilds the audio engine) on, with notes, controllers, automation,
// commands, tempo changes and state loads, and with a message thread working at the same time.
#include <random>
#include <thread>

#include "Parameter.h"
#include "RealtimeHooks.h"
#include "TestPlayHead.h"
#include "TestSupport.h"

namespace vorna {
namespace {

// Each block releases the note started three blocks earlier: block 10 starts 50 and ends 47. The
// numbers wrap after 40 blocks, so 77 to 79 get no note-off of their own and rely on controller
// 123, all notes off.
juce::MidiBuffer someMidi(int block, int frames) {
    juce::MidiBuffer midi;
    const int note = 40 + block % 40;
    midi.addEvent(juce::MidiMessage::noteOn(1, note, uint8_t(100)), block % frames);
    midi.addEvent(juce::MidiMessage::noteOff(1, note - 3), (block * 7) % frames);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, block % 3 == 0 ? 127 : 0), (block * 3) % frames);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 74, block % 128), 1);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, block % 128), 2);
    midi.addEvent(juce::MidiMessage::pitchWheel(1, (block * 97) % 16384), 3);
    midi.addEvent(juce::MidiMessage::channelPressureChange(1, block % 128), 4);
    if (block % 17 == 0) midi.addEvent(juce::MidiMessage::controllerEvent(1, 121, 0), frames - 1);
    if (block % 23 == 0) midi.addEvent(juce::MidiMessage::controllerEvent(1, 123, 0), 0);
    // With its start and end bytes this message is 302 bytes long. A juce::MidiMessage built from
    // it needs heap storage, unlike the short messages, so reading events as MidiMessage objects
    // inside processBlock would be counted.
    const uint8_t sysex[300] = {};
    midi.addEvent(juce::MidiMessage::createSysExMessage(sysex, sizeof(sysex)), 5);
    return midi;
}

// The state is saved before the first block and loaded again during the run. The caller chooses
// who does the message thread's work: a second thread, or this thread between the counted blocks.
void expectRealtime(Processor& p, double rate, bool withMessageThread) {
    p.prepareToPlay(rate, 512);
    test::PlayHead head;
    p.setPlayHead(&head);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MemoryBlock state;
    p.getStateInformation(state);
    const std::vector<int>& params = p.automatableParameters();

    std::atomic<bool> stop{false};
    std::thread message;
    if (withMessageThread) {
        // This thread competes with processBlock for whatever the two share. Its own saves
        // allocate, so zero can be expected below only if the counts leave other threads out.
        message = std::thread([&] {
            std::mt19937 random(7);
            while (!stop) {
                p.parameterFor(params[random() % params.size()])->setValue(float(random() % 1000) / 999.0f);
                p.onTimer();
                juce::MemoryBlock s;
                p.getStateInformation(s);
                p.setStateInformation(s.getData(), int(s.getSize()));
                p.parameterFor(params[0])->getText(0.5f, 100);
            }
        });
    }

    long allocations = 0, waits = 0;
    std::string where;
    for (int block = 0; block < 400; ++block) {
        // 37 and 512 have no common factor, so the 400 sizes all differ: 1, 38, 75 and so on,
        // within the 512 frames promised to prepareToPlay.
        const int frames = 1 + (block * 37) % 512;
        juce::MidiBuffer midi = someMidi(block, frames);
        buffer.setSize(2, frames, false, false, true);
        head.bpm = 60.0 + (block % 200) * 0.7;
        // The transport changes state every ten blocks: stopped for 0 to 9, playing for 10 to 19.
        head.playing = (block / 10) % 2 == 1;
        if (!withMessageThread && block % 5 == 0) {
            p.parameterFor(params[size_t(block) % params.size()])->setValue(float(block % 11) / 10.0f);
            // One parameter record: number 33, two value bytes, then the value with its low byte
            // first, so block 5 sends 0x4005.
            const uint8_t record[] = {33, 2, uint8_t(block), 0x40};
            p.post(CommandQueue::records, 0, 0, record, sizeof(record));
            p.post(CommandQueue::note, 60, block % 2 ? 90 : 0, nullptr, 0);
            if (block % 50 == 0) p.setStateInformation(state.getData(), int(state.getSize()));
        }
        // The counted region holds processBlock alone. Building the MIDI, resizing the buffer and
        // composing the failure text may allocate and stay outside it.
        rt::begin();
        p.processBlock(buffer, midi);
        const rt::Counts counts = rt::end();
        if (counts.allocations + counts.waits > 0 && where.empty())
            where = "block " + std::to_string(block) + ": allocation" + counts.firstAllocation + "\nwait" + counts.firstWait;
        allocations += counts.allocations;
        waits += counts.waits;
    }
    // The thread uses p and params, so it has to end before the caller destroys the processor. The
    // play head is a local too and is detached before it goes out of scope.
    stop = true;
    if (message.joinable()) message.join();
    p.setPlayHead(nullptr);
    EXPECT_EQ(allocations, 0) << where;
    EXPECT_EQ(waits, 0) << where;
}

TEST(Realtime, TheHooksSeeAllocationsAndWaits) {
    // The volatile pointer keeps the compiler from removing the malloc and free pair, which would
    // leave one allocation to count instead of two.
    void* (*volatile allocate)(size_t) = std::malloc;
    rt::begin();
    void* a = ::operator new(64);  // a direct call: never elided like a new-expression may be
    void* b = allocate(64);
    std::mutex m;
    // The mutex is free, so this lock does not block, yet it must count as a wait. The unlock must
    // not.
    m.lock();
    m.unlock();
    const rt::Counts counts = rt::end();
    ::operator delete(a);
    std::free(b);
    EXPECT_EQ(counts.allocations, 2);
    EXPECT_EQ(counts.waits, 1);
}

TEST(Realtime, TheRealEngineAtThreeRates) {
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        Processor p;
        ASSERT_TRUE(p.hasEngines()) << p.engineErrorText();
        expectRealtime(p, rate, false);
    }
}

TEST(Realtime, TheRecordingEngineWithMovingControllers) {
    Processor p(test::recordingEngine());
    expectRealtime(p, 48000.0, false);
}

TEST(Realtime, WhileTheMessageThreadSavesLoadsAndFlushes) {
    Processor p;
    expectRealtime(p, 48000.0, true);
}

}  // namespace
}  // namespace vorna
