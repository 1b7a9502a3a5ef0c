// Bursts of note events at one instant, more than the engine queues between two renders, with the
// real engine: every event still reaches it, so every released note ends.
#include "TestSupport.h"

namespace vorna {
namespace {

constexpr int kBlock = 512;
constexpr int kBurstNotes = 48;

struct BurstCase {
    const char* what;
    bool firstBlock;  // the burst comes in the block that also rebuilds the audio engine
    bool pedal;       // the note-offs wait for the sustain pedal and all come at its release
};

juce::MidiBuffer burst(bool pedal) {
    constexpr int at = 100;
    juce::MidiBuffer midi;
    for (int n = 0; n < kBurstNotes; ++n) midi.addEvent(juce::MidiMessage::noteOn(1, 36 + n, uint8_t(100)), at);
    if (pedal) midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), at);
    for (int n = 0; n < kBurstNotes; ++n) midi.addEvent(juce::MidiMessage::noteOff(1, 36 + n), at);
    if (pedal) midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, 0), at);
    return midi;
}

// The loudest sample of `seconds` of output with no MIDI.
float peakOver(Processor& p, double seconds) {
    float peak = 0.0f;
    for (int done = 0; done < int(seconds * 48000.0); done += kBlock) {
        const juce::AudioBuffer<float> out = test::runBlock(p, kBlock);
        peak = std::max({peak, out.getMagnitude(0, 0, kBlock), out.getMagnitude(1, 0, kBlock)});
    }
    return peak;
}

TEST(NoteBurst, EveryReleasedNoteEnds) {
    const BurstCase cases[] = {
        {"note-ons then their note-offs", false, false},
        {"in the first block, which rebuilds the engine", true, false},
        {"note-offs released together by the pedal", false, true},
    };
    for (const BurstCase& c : cases) {
        Processor p;
        ASSERT_TRUE(p.hasEngines()) << p.engineErrorText();
        p.prepareToPlay(48000.0, kBlock);
        if (!c.firstBlock) test::runBlock(p, kBlock);
        const juce::AudioBuffer<float> out = test::runBlock(p, kBlock, burst(c.pedal));
        const float sounded = std::max(out.getMagnitude(0, 0, kBlock), peakOver(p, 0.05));
        EXPECT_GT(sounded, 0.01f) << c.what << ": the burst made no sound";
        peakOver(p, 4.0);  // release and effect tails
        EXPECT_EQ(p.audioEngineUnlocked()->sw_voices(), 0) << c.what << ": notes still sound";
        EXPECT_LT(peakOver(p, 0.5), 1e-4f) << c.what;
    }
}

}  // namespace
}  // namespace vorna
