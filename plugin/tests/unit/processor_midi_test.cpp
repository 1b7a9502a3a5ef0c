// The processor's audio thread against the recording engine: MIDI handling, the sustain pedal,
// block cutting, host automation, tempo and transport, commands, rebuilds and MIDI learn.
#include <thread>

#include "HostCheck.h"
#include "Parameter.h"
#include "TestPlayHead.h"
#include "TestSupport.h"

namespace vorna {
namespace {

using test::Event;
using test::Log;

// Runs a Processor block by block around engines that log their calls, then compares the logs with
// what each block should have caused. SetUp renders one block to get the first rebuild out of the
// way and clears the audio log, so a test sees only its own calls. MIDI, host values and posted
// commands enter through the processor and act on the audio engine during a block; onTimer carries
// changes on to the edit engine. The engines are read without a lock, between blocks.
struct RecordingProcessor : ::testing::Test {
    void SetUp() override {
        processor = std::make_unique<Processor>(test::recordingEngine());
        // A fatal failure in SetUp skips the test body, so the tests can use both engines without
        // checking again.
        ASSERT_TRUE(processor->hasEngines()) << processor->engineErrorText();
        processor->prepareToPlay(48000.0, 512);
        test::runBlock(*processor, 64);  // the first block rebuilds the audio engine
        audio().clear();
    }

    // Each call makes a new Log over the same engine. Clearing that temporary clears the engine's
    // own record, so the next audio() starts empty.
    Log audio() const { return Log(processor->audioEngineUnlocked()); }
    Log edit() const { return Log(processor->editEngineUnlocked()); }

    void play(std::initializer_list<juce::MidiMessage> messages, int frames = 256) {
        juce::MidiBuffer midi;
        int position = 0;
        // Each message gets the next sample position, 0, 1, 2 and so on, which fixes their order
        // within the block.
        for (const auto& m : messages) midi.addEvent(m, position++);
        test::runBlock(*processor, frames, midi);
    }

    std::vector<Event> notes() const { return audio().only({test::kNoteOn, test::kNoteOff}); }

    std::unique_ptr<Processor> processor;
};

using juce::MidiMessage;

TEST_F(RecordingProcessor, NotesGoToTheAudioEngineWithTheirVelocity) {
    // The note-off arrives on another channel and still stops note 60, so channels are not told
    // apart. A note-on with velocity 0 is a note-off by the MIDI standard and is passed on as one,
    // even for a note that was never struck.
    play({MidiMessage::noteOn(1, 60, uint8_t(100)), MidiMessage::noteOff(3, 60), MidiMessage::noteOn(16, 61, uint8_t(0))});
    EXPECT_EQ(notes(), (std::vector<Event>{{test::kNoteOn, 60, 100, 0}, {test::kNoteOff, 60, 0, 0}, {test::kNoteOff, 61, 0, 0}}))
        << test::describe(notes());
    EXPECT_TRUE(edit().only({test::kNoteOn}).empty()) << "notes never reach the edit engine";
}

TEST_F(RecordingProcessor, ThePedalHoldsNoteOffsUntilItGoesUp) {
    // 64 is the lowest value that counts as pedal down, and the 63 sent below is the highest that
    // counts as up.
    play({MidiMessage::noteOn(1, 60, uint8_t(90)), MidiMessage::controllerEvent(1, 64, 64), MidiMessage::noteOff(1, 60)});
    EXPECT_EQ(notes().size(), 1u) << "a note-off with the pedal down does not stop the note";
    play({MidiMessage::controllerEvent(1, 64, 63)});
    EXPECT_EQ(notes().back(), (Event{test::kNoteOff, 60, 0, 0})) << test::describe(notes());
}

TEST_F(RecordingProcessor, ANoteStruckAgainDuringThePedalIsNotReleasedByIt) {
    // The first note-off is held back by the pedal. Striking 60 again must take it off the held
    // list, or the pedal going up would cut the new note.
    play({MidiMessage::controllerEvent(1, 64, 127), MidiMessage::noteOn(1, 60, uint8_t(90)),
          MidiMessage::noteOff(1, 60), MidiMessage::noteOn(1, 60, uint8_t(80)), MidiMessage::controllerEvent(1, 64, 0)});
    EXPECT_EQ(notes(), (std::vector<Event>{{test::kNoteOn, 60, 90, 0}, {test::kNoteOn, 60, 80, 0}}))
        << test::describe(notes());
}

TEST_F(RecordingProcessor, PedalUpReleasesHeldNotesInAscendingOrder) {
    // 72 is let go before 48, yet 48 must be released first: the order follows the note number,
    // not time.
    play({MidiMessage::controllerEvent(1, 64, 100), MidiMessage::noteOn(1, 72, uint8_t(1)), MidiMessage::noteOn(1, 48, uint8_t(1)),
          MidiMessage::noteOff(1, 72), MidiMessage::noteOff(1, 48), MidiMessage::controllerEvent(1, 64, 10)});
    const auto offs = audio().only({test::kNoteOff});
    EXPECT_EQ(offs, (std::vector<Event>{{test::kNoteOff, 48, 0, 0}, {test::kNoteOff, 72, 0, 0}})) << test::describe(offs);
}

TEST_F(RecordingProcessor, ResetAllControllersReleasesHeldNotesAndCentresTheControllers) {
    play({MidiMessage::controllerEvent(1, 64, 127), MidiMessage::noteOn(1, 50, uint8_t(1)), MidiMessage::noteOff(1, 50)});
    audio().clear();
    play({MidiMessage::controllerEvent(1, 121, 0)});
    // The held note is released before the controllers are reset. 0 is the mod wheel, 1 is
    // pressure and 2 is bend, whose 14-bit range of 0 to 16383 has its centre at 8192.
    const std::vector<Event> expected{{test::kNoteOff, 50, 0, 0},
                                      {test::kController, 0, 0, 0},
                                      {test::kController, 1, 0, 0},
                                      {test::kController, 2, 8192, 0},
                                      {test::kResetControllers, 0, 0, 0}};
    const auto got = audio().only({test::kNoteOff, test::kController, test::kResetControllers});
    EXPECT_EQ(got, expected) << test::describe(got);
    // The pedal is up now: a note-off acts at once.
    play({MidiMessage::noteOn(1, 51, uint8_t(1)), MidiMessage::noteOff(1, 51)});
    EXPECT_EQ(audio().only({test::kNoteOff}).back(), (Event{test::kNoteOff, 51, 0, 0}));
}

TEST_F(RecordingProcessor, AllNotesOffAndAllSoundOffPanicAndForgetHeldNotes) {
    // In the MIDI standard 120 is all sound off and 123 is all notes off; both must end in a
    // single panic.
    for (int cc : {120, 123}) {
        play({MidiMessage::controllerEvent(1, 64, 127), MidiMessage::noteOn(1, 40, uint8_t(1)), MidiMessage::noteOff(1, 40)});
        audio().clear();
        // The pedal goes up right after the panic. If the held note were still remembered, this
        // would send a note-off for it.
        play({MidiMessage::controllerEvent(1, cc, 0), MidiMessage::controllerEvent(1, 64, 0)});
        EXPECT_EQ(audio().only({test::kPanic}).size(), 1u) << cc;
        EXPECT_TRUE(audio().only({test::kNoteOff}).empty()) << cc;
    }
}

TEST_F(RecordingProcessor, BendPressureAndModWheelBecomeEngineControllers) {
    // Bend is passed on as its 14-bit value, while 7-bit values are multiplied by 128: pressure
    // 100 becomes 12800 and mod wheel 64 becomes 8192. Key aftertouch and program change produce
    // no controller event.
    play({MidiMessage::pitchWheel(1, 12345), MidiMessage::channelPressureChange(1, 100),
          MidiMessage::controllerEvent(1, 1, 64), MidiMessage::aftertouchChange(1, 60, 5), MidiMessage::programChange(1, 3)});
    const auto got = audio().only({test::kController, test::kCc});
    EXPECT_EQ(got, (std::vector<Event>{{test::kController, 2, 12345, 0},
                                       {test::kController, 1, 100 * 128, 0},
                                       {test::kController, 0, 64 * 128, 0}}))
        << test::describe(got);
}

TEST_F(RecordingProcessor, OtherControllersGoThroughTheMapAndMoveTheirHostParameter) {
    play({MidiMessage::controllerEvent(1, 7, 100), MidiMessage::controllerEvent(1, 74, 127)});
    EXPECT_EQ(audio().only({test::kCc}), (std::vector<Event>{{test::kCc, 7, 100, 0}, {test::kCc, 74, 127, 0}}));
    Parameter* res = processor->parameterFor(3);
    ASSERT_NE(res, nullptr);
    // Controller 74 is mapped to parameter 3. Its top value 127 times 516 gives 65532, a little
    // below full scale at 65535.
    EXPECT_FLOAT_EQ(res->getValue(), float(127 * 516) / 65535.0f);
    // The timer tells the host and the edit engine follows.
    processor->onTimer();
    EXPECT_EQ(processor->editEngineUnlocked()->sw_value(3), 127 * 516);
}

TEST_F(RecordingProcessor, AnEventInsideTheBlockActsAfterTheFramesBeforeIt) {
    // Engine frames per host sample. Positions are in host samples but the log counts engine
    // frames, so each bound is converted.
    const double ratio = kEngineRate / 48000.0;
    for (int position : {0, 100, 200, 511}) {
        audio().clear();
        const int before = audio().framesRendered();
        juce::MidiBuffer midi;
        midi.addEvent(MidiMessage::noteOn(1, 60, uint8_t(100)), position);
        // Ends the note at the same position, so nothing is left sounding for the next round.
        midi.addEvent(MidiMessage::noteOff(1, 60), position);
        const int renderedAtStart = before;
        test::runBlock(*processor, 512, midi);
        const auto on = audio().only({test::kNoteOn});
        ASSERT_EQ(on.size(), 1u);
        const int engineFrames = on[0].frame - renderedAtStart;
        // The engine stays up to 4 frames plus one 16-frame chunk ahead of the output.
        EXPECT_GE(engineFrames, int(std::floor(position * ratio)) - 20) << position;
        EXPECT_LE(engineFrames, int(std::ceil(position * ratio)) + 4 + 16 + 1) << position;
        // An event acted on at the block start would show up within about 21 engine frames. From
        // position 100 on, a limit of 60 tells the two cases apart; at position 0 they are the
        // same.
        if (position >= 100) {
            EXPECT_GE(engineFrames, 60) << "the event acted at the block start";
        }
    }
}

TEST_F(RecordingProcessor, PositionsOutsideTheBlockAreClampedToIt) {
    juce::MidiBuffer midi;
    // -50 has to act like 0 and 5000 like the end of the 256-sample block. Neither event may be
    // lost.
    midi.addEvent(MidiMessage::noteOn(1, 60, uint8_t(100)), -50);
    midi.addEvent(MidiMessage::noteOn(1, 61, uint8_t(100)), 5000);
    const int start = audio().framesRendered();
    test::runBlock(*processor, 256, midi);
    const auto on = audio().only({test::kNoteOn});
    ASSERT_EQ(on.size(), 2u);
    EXPECT_LE(on[0].frame - start, 16 + 4 + 16) << "a negative position acts at frame 0";
    EXPECT_GE(on[1].frame - start, int(256 * kEngineRate / 48000.0) - 16) << "a late one acts at the end";
}

TEST_F(RecordingProcessor, AHeldNoteSoundsAfterTheLatencyFromItsPosition) {
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        processor->prepareToPlay(rate, 1024);
        play({MidiMessage::controllerEvent(1, 123, 0)}, 4096);  // silence, and a settled resampler
        juce::MidiBuffer midi;
        midi.addEvent(MidiMessage::noteOn(1, 60, uint8_t(100)), 300);
        const auto out = test::runBlock(*processor, 1024, midi);
        // Ends at 1024 if the level is never reached, so silence shows up as a late onset and the
        // loop never reads past the block.
        int onset = 0;
        while (onset < 1024 && out.getSample(0, onset) < 0.1f) ++onset;  // half of 0.25 * 0.8
        // The note lands on the engine frames rendered after it: up to 20 frames ahead of output.
        const int expected = 300 + processor->getLatencySamples();
        EXPECT_GE(onset, expected - 2) << rate;
        // 21 engine frames converted to host samples, plus 2 samples for rounding.
        EXPECT_LE(onset, expected + 21.0 * rate / kEngineRate + 2) << rate;
        // By sample 1000 the level has settled at 0.25 * 0.8 = 0.2; the right channel is read
        // here, the left one above.
        EXPECT_NEAR(out.getSample(1, 1000), 0.2f, 0.01f) << rate;
        // Ends the note before the next rate is prepared.
        play({MidiMessage::noteOff(1, 60)}, 2048);
    }
}

TEST_F(RecordingProcessor, HostAutomationReachesTheAudioEngineOncePerChange) {
    Parameter* level = processor->parameterFor(2);
    ASSERT_NE(level, nullptr);
    level->setValue(0.5f);
    // The new value is sent while a block is processed, so the engine can only be checked after
    // this.
    test::runBlock(*processor, 64);
    EXPECT_EQ(processor->audioEngineUnlocked()->sw_value(2), 32768) << "32767.5 rounds away from zero";
    EXPECT_EQ(audio().only({test::kPublish}).size(), 1u);
    audio().clear();
    test::runBlock(*processor, 64);
    EXPECT_TRUE(audio().only({test::kSetValue, test::kPublish}).empty()) << "nothing changed, nothing sent";
}

TEST_F(RecordingProcessor, TheHostTempoIsRoundedAndOnlyChangesAreSent) {
    test::PlayHead head;
    processor->setPlayHead(&head);
    // The tempo is rounded to whole BPM and sent in hundredths: 119.6 gives 120, sent as 12000.
    // 120.2 and 120.4 round to the same 120, so -1 marks that nothing is sent. Each step depends
    // on the one before it, so the order matters.
    const struct { double bpm; int sent; } steps[] = {{119.6, 12000}, {120.2, -1}, {120.4, -1}, {120.5, 12100},
                                                      {87.49, 8700},  {87.5, 8800}};
    for (const auto& s : steps) {
        audio().clear();
        head.bpm = s.bpm;
        test::runBlock(*processor, 32);
        const auto plains = audio().only({test::kSetPlain});
        if (s.sent < 0) {
            EXPECT_TRUE(plains.empty()) << s.bpm;
        } else {
            ASSERT_EQ(plains.size(), 1u) << s.bpm;
            EXPECT_EQ(plains[0], (Event{test::kSetPlain, kTempoParam, s.sent, 0})) << s.bpm;
        }
    }
    audio().clear();
    head.playing = true;
    // Two playing blocks and one stopped block must give one start and one stop, as only changes
    // are sent.
    test::runBlock(*processor, 32);
    test::runBlock(*processor, 32);
    head.playing = false;
    test::runBlock(*processor, 32);
    EXPECT_EQ(audio().only({test::kTransport}), (std::vector<Event>{{test::kTransport, 1, 0, 0}, {test::kTransport, 0, 0, 0}}));
    // Without position information nothing changes.
    audio().clear();
    head.present = false;
    // Differs from the last tempo, so using it in spite of the absent position would show up in
    // the log.
    head.bpm = 60.0;
    test::runBlock(*processor, 32);
    EXPECT_TRUE(audio().only({test::kSetPlain, test::kTransport}).empty());
    head.present = true;
    head.bpm = 1e12;  // limited, never wrapped
    test::runBlock(*processor, 32);
    // The limit is 999 BPM, in hundredths.
    EXPECT_EQ(audio().plain(kTempoParam), 99900);
    // The play head is a local that dies with this test body, while the processor lives until the
    // fixture goes.
    processor->setPlayHead(nullptr);
}

TEST_F(RecordingProcessor, CommandsActOnTheAudioEngineAtTheNextBlock) {
    // The last two bytes hold the value 0x1234, low byte first. The first is the parameter number.
    const uint8_t record[] = {2, 2, 0x34, 0x12};
    processor->parameterFor(2)->setValue(float(0x1234) / 65535.0f);  // as a page edit sets it
    ASSERT_TRUE(processor->post(CommandQueue::records, 0, 0, record, sizeof(record)));
    ASSERT_TRUE(processor->post(CommandQueue::note, 64, 99, nullptr, 0));
    ASSERT_TRUE(processor->post(CommandQueue::transport, 1, 0, nullptr, 0));
    ASSERT_TRUE(processor->post(99, 0, 0, nullptr, 0));  // unknown kinds are skipped
    // A posted note with velocity 0 comes out as a note-off.
    ASSERT_TRUE(processor->post(CommandQueue::note, 64, 0, nullptr, 0));
    // post only queues; the engine must not be touched before the next block.
    EXPECT_TRUE(audio().all().empty());
    test::runBlock(*processor, 32);
    EXPECT_EQ(processor->audioEngineUnlocked()->sw_value(2), 0x1234);
    const auto got = audio().only({test::kApply, test::kNoteOn, test::kNoteOff, test::kTransport});
    EXPECT_EQ(got, (std::vector<Event>{{test::kApply, 4, 0, 0}, {test::kNoteOn, 64, 99, 0}, {test::kTransport, 1, 0, 0},
                                       {test::kNoteOff, 64, 0, 0}}))
        << test::describe(got);
    // The audio-side mirror followed the record before host automation compared it.
    EXPECT_TRUE(audio().only({test::kSetValue}).empty()) << test::describe(audio().all());
}

TEST_F(RecordingProcessor, ARebuildCopiesTheEditEngineAndDropsWaitingCommands) {
    // As a state load leaves them: the edit engine changed and the host parameter follows it.
    processor->editEngineUnlocked()->sw_set_value(0, 1111);
    processor->parameterFor(0)->setValue(1111.0f / 65535.0f);
    processor->editEngineUnlocked()->sw_midimap_assign(30, 1);
    processor->editEngineUnlocked()->sw_set_plain(kBendRangeParam, 200);
    // Posted before the rebuild request, so it belongs to the state being replaced and must never
    // sound.
    ASSERT_TRUE(processor->post(CommandQueue::note, 64, 99, nullptr, 0));
    processor->requestRebuild();
    test::runBlock(*processor, 32);
    EXPECT_EQ(processor->audioEngineUnlocked()->sw_value(0), 1111);
    const auto got = audio().only({test::kBankScan, test::kMapDecode, test::kDecode, test::kSetPlain, test::kPanic,
                                   test::kPublish, test::kNoteOn});
    // Three bank scans, map, patch, bend range, panic and publish make eight. A surviving note-on
    // would be a ninth.
    ASSERT_EQ(got.size(), 8u) << test::describe(got);
    EXPECT_EQ(got[0].code, test::kBankScan);
    EXPECT_EQ(got[2].code, test::kBankScan);
    EXPECT_EQ(got[3].code, test::kMapDecode);
    EXPECT_EQ(got[4].code, test::kDecode);
    // Controller 30 was assigned only in the edit engine, so finding it here shows where the map
    // came from.
    EXPECT_EQ(got[3].b, 30) << "the edit engine's map";
    EXPECT_EQ(got[5], (Event{test::kSetPlain, kBendRangeParam, 200, 0})) << "bend range index 2 of 25 steps";
    EXPECT_EQ(got[6].code, test::kPanic);
    EXPECT_EQ(got[7].code, test::kPublish);
}

TEST_F(RecordingProcessor, ARebuildWaitsWhileTheStateLockIsHeld) {
    processor->editEngineUnlocked()->sw_set_value(0, 2222);
    processor->parameterFor(0)->setValue(2222.0f / 65535.0f);
    processor->requestRebuild();
    std::atomic<bool> locked{false}, release{false};
    // The lock has to be held by another thread: a JUCE critical section is re-entrant, so this
    // thread would get through its own lock.
    std::thread holder([&] {
        const juce::ScopedLock lock(processor->editLock());
        locked = true;
        while (!release) std::this_thread::yield();
    });
    while (!locked) std::this_thread::yield();
    audio().clear();
    // Must return while the lock is still held. release is set only afterwards, so a block that
    // waited for the lock would hang here.
    test::runBlock(*processor, 32);
    EXPECT_TRUE(audio().only({test::kDecode, test::kPanic}).empty()) << "no rebuild without the lock";
    release = true;
    holder.join();
    // The request was not lost in the skipped block; with the lock free again, this one carries it
    // out.
    test::runBlock(*processor, 32);
    EXPECT_EQ(processor->audioEngineUnlocked()->sw_value(0), 2222);
}

TEST_F(RecordingProcessor, MidiLearnAssignsTheNextLearnableControllerOnce) {
    processor->setLearnTarget(2);
    // Controller 1 is passed over, 20 takes the target, and 21 finds none waiting.
    play({MidiMessage::controllerEvent(1, 1, 10), MidiMessage::controllerEvent(1, 20, 5), MidiMessage::controllerEvent(1, 21, 5)});
    EXPECT_EQ(audio().only({test::kMapAssign}), (std::vector<Event>{{test::kMapAssign, 20, 2, 0}}))
        << "the mod wheel is no learn target and one controller takes one learn";
    // Read before the timer runs, because that is when the edit engine takes over the assignment
    // and the count goes up by one.
    const int generation = processor->midiMapGeneration();
    audio().clear();
    processor->onTimer();
    EXPECT_EQ(edit().only({test::kMapAssign}), (std::vector<Event>{{test::kMapAssign, 20, 2, 0}}));
    EXPECT_EQ(processor->midiMapGeneration(), generation + 1);
    // The learned map comes back from the edit side as a command, so it takes one more block to
    // arrive.
    test::runBlock(*processor, 32);
    const auto decoded = audio().only({test::kMapDecode});
    ASSERT_EQ(decoded.size(), 1u) << "the learned map is posted to the audio engine";
    EXPECT_EQ(decoded[0].b, 20);
}

TEST_F(RecordingProcessor, LiveCaptureTakesTheReadoutEvery1024EngineFrames) {
    play({MidiMessage::noteOn(1, 60, uint8_t(100))}, 2048);
    EXPECT_EQ(processor->live().voices.load(), 1);
    EXPECT_EQ(processor->live().voiceStep.load(), 3);
    EXPECT_EQ(processor->live().mod[2].load(), 1234);
    EXPECT_EQ(processor->live().mod[3].load(), -1);
    EXPECT_EQ(processor->live().takePeak(18), 77);
    // Taking a peak also resets it, so a second read without a new block gives 0.
    EXPECT_EQ(processor->live().takePeak(18), 0);
}

TEST_F(RecordingProcessor, FewerThanTwoChannelsGiveSilenceAndNoEngineCalls) {
    // A new JUCE buffer has undefined contents, so zeros afterwards mean that the processor
    // cleared it.
    juce::AudioBuffer<float> mono(1, 128);
    juce::MidiBuffer midi;
    midi.addEvent(MidiMessage::noteOn(1, 60, uint8_t(100)), 0);
    processor->processBlock(mono, midi);
    EXPECT_TRUE(audio().all().empty());
    EXPECT_EQ(mono.getMagnitude(0, 128), 0.0f);
}

TEST(ProcessorWithoutEngine, HasNoParametersRendersSilenceAndSavesNothing) {
    // This engine fails to load. Every call a host may still make has to cope with having no
    // engines.
    Processor p(test::recordingEngineNoPoll());
    EXPECT_FALSE(p.hasEngines());
    EXPECT_EQ(p.engineErrorText(), "The engine has no sp_poll");
    EXPECT_TRUE(p.getParameters().isEmpty());
    p.prepareToPlay(48000.0, 256);
    juce::MidiBuffer midi;
    midi.addEvent(MidiMessage::noteOn(1, 60, uint8_t(100)), 0);
    const auto out = test::runBlock(p, 256, midi);
    EXPECT_EQ(out.getMagnitude(0, 256), 0.0f);
    juce::MemoryBlock state;
    p.getStateInformation(state);
    EXPECT_EQ(state.getSize(), 0u);
    const char junk[] = "VORNA";
    // The generation stays 0 below, so without engines this call is ignored.
    p.setStateInformation(junk, sizeof(junk));
    p.onTimer();
    EXPECT_EQ(p.stateGeneration(), 0);
}

TEST(RecordingProcessorHost, AHostNamedAsUnsupportedIsSilentForever) {
    setenv("VORNA_HOST_AS", "Acme SPLICE Studio", 1);
    Processor processor(test::recordingEngine());
    // Unset before any block runs: the host is judged in the constructor and the result stays with
    // the processor.
    unsetenv("VORNA_HOST_AS");
    EXPECT_TRUE(processor.isUnsupportedHost());
    processor.prepareToPlay(48000.0, 256);
    // Drops what construction and preparation logged, so the final check sees the block alone.
    Log(processor.audioEngineUnlocked()).clear();
    juce::MidiBuffer midi;
    midi.addEvent(MidiMessage::noteOn(1, 60, uint8_t(100)), 0);
    const auto out = test::runBlock(processor, 4096, midi);
    EXPECT_EQ(out.getMagnitude(0, 4096), 0.0f);
    EXPECT_TRUE(Log(processor.audioEngineUnlocked()).all().empty()) << "MIDI is ignored";
}

TEST(RecordingProcessorHost, OtherHostNamesAreSupported) {
    EXPECT_FALSE(isUnsupportedHost({"reaper", "Bitwig Studio"}));
    // One matching name in the list is enough. Case does not matter and neither does the place
    // within the word: "ProCreate" matches just as "CREATE" does.
    EXPECT_TRUE(isUnsupportedHost({"reaper", "Splice Beta"}));
    EXPECT_TRUE(isUnsupportedHost({"CREATE"}));
    EXPECT_TRUE(isUnsupportedHost({"ProCreate"}));
    // With no names at all the host counts as supported.
    EXPECT_FALSE(isUnsupportedHost({}));
    setenv("VORNA_HOST_AS", "Hostly", 1);
    // The same name comes in twice, from the variable and as the argument, and must be listed
    // once.
    const auto identity = hostIdentity("Hostly");
    unsetenv("VORNA_HOST_AS");
    EXPECT_EQ(std::count(identity.begin(), identity.end(), "Hostly"), 1) << "duplicates are dropped";
    EXPECT_EQ(identity.front(), "plugin_unit_tests") << "the executable's own name comes first";
}

}  // namespace
}  // namespace vorna
