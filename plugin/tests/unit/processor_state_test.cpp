// Host parameters and the saved state with the real engine, the state's keys and defaults with the
// recording engine, and state data that is damaged, truncated, random or hostile.
#include <random>

#include "MidiMapFile.h"
#include "Parameter.h"
#include "RealtimeHooks.h"
#include "StateReader.h"
#include "TestSupport.h"

namespace vorna {
namespace {

using test::Event;
using test::Log;

juce::MemoryBlock saved(Processor& p) {
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

juce::MemoryBlock treeBytes(const juce::ValueTree& tree) {
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    tree.writeToStream(out);
    return block;
}

// Reads with JUCE's own parser and not with readStateTree, so a mistake in that reader cannot hide
// one in the saved bytes.
juce::ValueTree parsed(const juce::MemoryBlock& block) { return juce::ValueTree::readFromData(block.getData(), block.getSize()); }

void load(Processor& p, const juce::MemoryBlock& block) { p.setStateInformation(block.getData(), int(block.getSize())); }

// The audio engine after a block equals the edit engine, and every host parameter shows the edit
// engine's value.
void expectConsistent(Processor& p, const std::string& what) {
    // A load reaches the audio engine in processBlock, so one short block has to run before the
    // two engines can be compared.
    test::runBlock(p, 32);
    EngineLibrary* edit = p.editEngineUnlocked();
    EngineLibrary* audio = p.audioEngineUnlocked();
    // A failed ASSERT in a helper returns from the helper alone. The calling test goes on and is
    // still marked as failed.
    ASSERT_EQ(edit->encodePatch(), audio->encodePatch()) << what;
    // Host values are floats from 0 to 1. knobOf turns them into the engine's integer scale, which
    // allows an exact comparison.
    for (int n : p.automatableParameters())
        ASSERT_EQ(knobOf(p.parameterFor(n)->getValue()), edit->sw_value(n)) << what << ": parameter " << n;
}

TEST(HostParameters, ThreeHundredSeventyInEngineOrderWithIdsNamesAndDefaults) {
    Processor p;
    ASSERT_TRUE(p.hasEngines()) << p.engineErrorText();
    const auto& list = p.getParameters();
    ASSERT_EQ(list.size(), 370);
    // Starting at -1 lets parameter 0 pass the strictly rising check, which also rules out
    // duplicate numbers.
    int previous = -1;
    for (auto* base : list) {
        auto* parameter = dynamic_cast<Parameter*>(base);
        ASSERT_NE(parameter, nullptr);
        EXPECT_GT(parameter->number(), previous);
        previous = parameter->number();
        EXPECT_EQ(parameter->getParameterID(), "p" + juce::String(parameter->number()));
        EXPECT_FALSE(parameter->getName(100).isEmpty());
        EXPECT_EQ(parameter->getLabel(), "");
        EXPECT_TRUE(parameter->isAutomatable());
        EXPECT_FALSE(parameter->isBoolean());
        EXPECT_EQ(parameter->isDiscrete(), parameter->stepCount() > 1);
        // 0x7fffffff is the step count JUCE uses for a continuous parameter, so a stepCount of 0
        // or 1 must be reported that way.
        EXPECT_EQ(parameter->getNumSteps(), parameter->stepCount() > 1 ? parameter->stepCount() : 0x7fffffff);
        EXPECT_EQ(p.parameterFor(parameter->number()), parameter);
    }
    EXPECT_EQ(p.parameterFor(32)->getName(100), "Filter Cutoff");
    // The name is cut to the length the host asks for: six characters of "Filter Cutoff" leave
    // "Filter".
    EXPECT_EQ(p.parameterFor(32)->getName(6), "Filter");
    EXPECT_EQ(p.getName(), "Vorna");
    EXPECT_DOUBLE_EQ(p.getTailLengthSeconds(), 2.0);
    EXPECT_TRUE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());
    EXPECT_FALSE(p.hasEditor());
    EXPECT_EQ(p.getNumPrograms(), 1);
    EXPECT_EQ(p.getProgramName(0), "Vorna") << "hosts list the one program by name";
    EXPECT_EQ(p.getTotalNumInputChannels(), 0);
    EXPECT_EQ(p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ(p.getBus(false, 0)->getName(), "Output");
}

TEST(HostParameters, TextsComeFromTheEditEngineAndLeaveItUnchanged) {
    Processor p;
    Parameter* cutoff = p.parameterFor(32);
    ASSERT_NE(cutoff, nullptr);
    EngineLibrary* edit = p.editEngineUnlocked();
    // The engine formats text from its current value, so asking for the text of another value can
    // disturb it. Both the patch bytes and the changed flag are compared, because a value put back
    // could still leave the flag set.
    const std::vector<uint8_t> before = edit->encodePatch();
    const juce::String low = cutoff->getText(0.0f, 100), high = cutoff->getText(1.0f, 100);
    EXPECT_NE(low, high);
    EXPECT_EQ(edit->encodePatch(), before);
    EXPECT_FALSE(edit->sw_changed(32));
    // The text of a value reads back as (nearly) that value.
    for (float x : {0.1f, 0.37f, 0.5f, 0.9f}) {
        // Text is rounded, so the float read back may differ a little from x. Comparing the text
        // of both values allows for that and still catches a wrong conversion.
        const juce::String text = cutoff->getText(x, 100);
        const float back = cutoff->getValueForText(text);
        EXPECT_EQ(cutoff->getText(back, 100), text) << x;
    }
}

TEST(HostParameters, LatencyFollowsTheSampleRate) {
    Processor p;
    // The latency is 100 samples at 44.1 kHz and grows with the rate: 100 * 48000 / 44100 is
    // 108.8, so 109. Zero and negative rates give the 48 kHz result, and 1e12 stops at 1741, which
    // is what the same scaling gives at 768 kHz.
    const struct { double rate; int latency; } cases[] = {{44100.0, 100}, {48000.0, 109}, {96000.0, 218},
                                                          {0.0, 109},     {-1.0, 109},    {1e12, 1741}};
    for (const auto& c : cases) {
        p.prepareToPlay(c.rate, 512);
        EXPECT_EQ(p.getLatencySamples(), c.latency) << c.rate;
    }
}

TEST(HostParameters, HostAutomationReachesTheEditEngineAtTheFlush) {
    Processor p;
    Parameter* res = p.parameterFor(33);
    ASSERT_NE(res, nullptr);
    // 0.5 * 65535 is 32767.5, which rounds up to the knob value 32768. The check before the flush
    // shows that setValue leaves the edit engine alone, so a reader of that engine has to flush
    // first.
    res->setValue(0.5f);
    EXPECT_NE(p.editEngineUnlocked()->sw_value(33), 32768);
    p.flushHostAutomation();
    EXPECT_EQ(p.editEngineUnlocked()->sw_value(33), 32768);
}

TEST(PluginState, SavingTwiceAndLoadingIntoAFreshInstanceGiveTheSameBytes) {
    Processor first;
    // These values are still waiting as host automation when the state is saved. No flush is
    // called here, so the save has to take them in itself, or the second instance would not show
    // the same value for parameter 33.
    first.parameterFor(32)->setValue(0.25f);
    first.parameterFor(33)->setValue(0.75f);
    const juce::MemoryBlock a = saved(first);
    ASSERT_GT(a.getSize(), 0u);
    EXPECT_EQ(saved(first), a);

    Processor second;
    load(second, a);
    EXPECT_EQ(saved(second), a);
    EXPECT_EQ(knobOf(second.parameterFor(33)->getValue()), knobOf(first.parameterFor(33)->getValue()));
    // The generation counts accepted loads. The damaged-state tests below expect it to stay at 0
    // when data is refused.
    EXPECT_EQ(second.stateGeneration(), 1);
    expectConsistent(second, "after a load");

    const juce::ValueTree tree = parsed(a);
    EXPECT_TRUE(tree.hasType("VORNA"));
    // The order of the properties is part of the saved bytes, so a reordered save would differ
    // from older ones even with equal values.
    const char* const order[] = {"version", "patch", "page", "midimap", "bendRange", "editorW", "editorH"};
    ASSERT_EQ(tree.getNumProperties(), 7) << "no banks, no library";
    for (int i = 0; i < 7; ++i) EXPECT_EQ(tree.getPropertyName(i).toString(), order[i]);
    EXPECT_EQ(int(tree["version"]), 1);
    EXPECT_EQ(tree["page"].toString(), "null");
    EXPECT_TRUE(tree["patch"].isBinaryData());
    EXPECT_EQ(int(tree["bendRange"]), 1);
}

TEST(PluginState, MissingKeysTakeTheirDefaults) {
    Processor p;
    // The engine is moved off its defaults first. Otherwise a load that ignored the missing patch
    // would look the same as one that restored the default patch.
    p.parameterFor(33)->setValue(0.9f);
    p.flushHostAutomation();
    juce::ValueTree tree("VORNA");
    tree.setProperty("editorW", 800, nullptr);
    load(p, treeBytes(tree));
    EngineLibrary* edit = p.editEngineUnlocked();
    const std::vector<uint8_t> current = edit->encodePatch();
    // Decoding zero bytes resets the engine to its default patch. This overwrites the loaded
    // state, which is why the bytes were taken on the line before.
    edit->sw_decode(0);
    EXPECT_EQ(edit->encodePatch(), current) << "no patch gives the default patch";
    const juce::ValueTree again = parsed(saved(p));
    EXPECT_EQ(int(again["bendRange"]), 1);
    EXPECT_EQ(int(again["editorW"]), 800);
    EXPECT_EQ(int(again["editorH"]), 0);
    EXPECT_FALSE(again.hasProperty("library"));
}

TEST(PluginState, ValuesOfTheWrongTypeOrSizeAreLimitedOrDefaulted) {
    Processor p;
    juce::ValueTree tree("VORNA");
    // Each key gets a value that JUCE can store but the processor does not expect. A number in
    // text is converted, so "3" becomes 3, while sizes are limited to 0 to 16384: 1e300 ends at
    // the top and -5 at the bottom.
    tree.setProperty("patch", "not bytes", nullptr);
    tree.setProperty("bendRange", "3", nullptr);
    tree.setProperty("editorW", 1e300, nullptr);
    tree.setProperty("editorH", -5, nullptr);
    tree.setProperty("page", "{\"tab\": 2}", nullptr);
    tree.setProperty("library", 17, nullptr);
    load(p, treeBytes(tree));
    const juce::ValueTree again = parsed(saved(p));
    EXPECT_EQ(int(again["bendRange"]), 3);
    EXPECT_EQ(int(again["editorW"]), 16384);
    EXPECT_EQ(int(again["editorH"]), 0);
    EXPECT_EQ(again["page"].toString(), "{\"tab\": 2}");
    EXPECT_EQ(again["library"].toString(), "17");
    expectConsistent(p, "wrong types");

    // A patch larger than the exchange buffer is not decoded.
    const std::vector<uint8_t> before = p.editEngineUnlocked()->encodePatch();
    // An oversized patch is treated differently from a missing one: the current patch stays, where
    // a missing key would bring back the default.
    juce::ValueTree huge("VORNA");
    huge.setProperty("patch", juce::MemoryBlock(100000, true), nullptr);
    load(p, treeBytes(huge));
    EXPECT_EQ(p.editEngineUnlocked()->encodePatch(), before);
    expectConsistent(p, "huge patch");
}

TEST(PluginState, BanksMidiMapAndBendRangeWithTheRecordingEngine) {
    Processor p(test::recordingEngine());
    Log edit(p.editEngineUnlocked());
    juce::ValueTree tree("VORNA");
    // The image is longer than a bank slot on purpose, and its first byte is a marker. The
    // recording engine logs that byte at each bank scan, so 42 in the log shows that the data was
    // in place before the scan.
    juce::MemoryBlock bank(90000, true);
    static_cast<uint8_t*>(bank.getData())[0] = 42;
    tree.setProperty("bank1", bank, nullptr);
    // A map is a format byte 1 followed by three bytes for each entry: the controller, then the
    // parameter number with its low byte first. This one sends controller 74 to parameter 3.
    const uint8_t map[] = {1, 74, 3, 0};
    tree.setProperty("midimap", juce::MemoryBlock(map, 4), nullptr);
    tree.setProperty("bendRange", 12, nullptr);
    // Building the processor has already logged calls. Clearing the log here leaves just those of
    // the load.
    edit.clear();
    load(p, treeBytes(tree));
    const auto scans = edit.only({test::kBankScan});
    // The load scans all three slots, not just the one in the state. Slots 0 and 2 show a first
    // byte of 0, so an image left from an earlier state cannot survive a load.
    EXPECT_EQ(scans, (std::vector<Event>{{test::kBankScan, 0, 0, 0}, {test::kBankScan, 1, 42, 0}, {test::kBankScan, 2, 0, 0}}));
    EXPECT_EQ(edit.only({test::kMapDecode}), (std::vector<Event>{{test::kMapDecode, 4, 74, 0}}));
    // The saved bend range is an index and the engine takes hundredths: index 12 becomes 1200, and
    // the default index 1 becomes 100.
    EXPECT_EQ(edit.plain(kBendRangeParam), 1200);
    const juce::ValueTree again = parsed(saved(p));
    EXPECT_EQ(again["bank1"].getBinaryData()->getSize(), size_t(kBankBytes)) << "an image is at most 81,920 bytes";
    EXPECT_FALSE(again.hasProperty("bank0"));

    // The first block copies it all into the audio engine and silences it.
    Log audio(p.audioEngineUnlocked());
    audio.clear();
    test::runBlock(p, 32);
    EXPECT_EQ(audio.only({test::kBankScan})[1], (Event{test::kBankScan, 1, 42, 0}));
    EXPECT_EQ(audio.only({test::kMapDecode}).size(), 1u);
    EXPECT_EQ(audio.plain(kBendRangeParam), 1200);
    // One panic is expected: the notes sounding from the old state have to stop once, however many
    // parts of the state are copied.
    EXPECT_EQ(audio.only({test::kPanic}).size(), 1u);

    // Without a map, or with an empty one, the current map stays.
    for (bool empty : {false, true}) {
        // The first pass has no midimap key at all, the second has one with no bytes. Both follow
        // a load with bend range 1200, so the first pass also shows that a missing key resets the
        // range instead of keeping it.
        juce::ValueTree other("VORNA");
        if (empty) other.setProperty("midimap", juce::MemoryBlock(), nullptr);
        edit.clear();
        load(p, treeBytes(other));
        EXPECT_TRUE(edit.only({test::kMapDecode}).empty()) << empty;
        EXPECT_EQ(edit.plain(kBendRangeParam), 100) << "a missing bend range is index 1";
        EXPECT_EQ(edit.only({test::kBankScan}).size(), 3u) << "all three slots cleared";
    }
}

// Damaged state of every kind: nothing crashes, hangs or leaves the two engines apart.
struct BadState : ::testing::Test {
    // Parameter 32 is saved at 0.3 and then moved to 0.8. A damaged state that is taken over after
    // all, even just its patch, therefore changes the bytes kept in before.
    void SetUp() override {
        p = std::make_unique<Processor>();
        p->parameterFor(32)->setValue(0.3f);
        valid = saved(*p);
        p->parameterFor(32)->setValue(0.8f);  // the current state differs from the saved one
        p->flushHostAutomation();
        before = p->editEngineUnlocked()->encodePatch();
    }

    // Checks the edit engine's patch alone and runs no block, which keeps it quick enough to call
    // for every truncation length.
    void expectUnchanged(const juce::MemoryBlock& bytes, const std::string& what) {
        load(*p, bytes);
        ASSERT_EQ(p->editEngineUnlocked()->encodePatch(), before) << what;
    }

    std::unique_ptr<Processor> p;
    juce::MemoryBlock valid;
    std::vector<uint8_t> before;
};

TEST_F(BadState, EmptyAndForeignDataChangeNothing) {
    p->setStateInformation(nullptr, 0);
    p->setStateInformation(valid.getData(), 0);
    // A host passes the size as a signed int. Converted to size_t without a check, -5 would become
    // a huge length and the reader would run past the data.
    p->setStateInformation(valid.getData(), -5);
    expectUnchanged(juce::MemoryBlock(), "empty");
    expectUnchanged(treeBytes(juce::ValueTree("OTHER")), "another tree");
    // JUCE ends a written string with a zero byte. Here the data stops right after the last
    // letter, so a reader looking for the end must stop at the size it was given.
    expectUnchanged(juce::MemoryBlock("VORNA", 5), "a name without its end");
    // The three direct calls above have no patch check of their own. The unchanged generation
    // covers them together with the other refusals.
    EXPECT_EQ(p->stateGeneration(), 0);
}

TEST_F(BadState, EveryTruncationIsRefusedWhole) {
    // The last byte is the count of children, which the state does not have and does not read.
    for (size_t n = 1; n + 1 < valid.getSize(); ++n) {
        expectUnchanged(juce::MemoryBlock(valid.getData(), n), "truncated to " + std::to_string(n));
    }
    // The complete state must still load. Without this check, a reader that refused everything
    // would pass the loop above.
    load(*p, valid);
    EXPECT_NE(p->editEngineUnlocked()->encodePatch(), before);
    expectConsistent(*p, "the whole state");
}

TEST_F(BadState, HugeCountsAndLengthsAllocateNothingOfTheirSize) {
    // "VORNA", then a property count, a name and a variant length near 2^31.
    const std::vector<std::vector<uint8_t>> hostile = {
        {'V', 'O', 'R', 'N', 'A', 0, 4, 0xff, 0xff, 0xff, 0x7f},
        {'V', 'O', 'R', 'N', 'A', 0, 1, 1, 'p', 'a', 't', 'c', 'h', 0, 4, 0xff, 0xff, 0xff, 0x7f, 8},
        {'V', 'O', 'R', 'N', 'A', 0, 1, 1, 'p', 'a', 'g', 'e', 0, 4, 0xfe, 0xff, 0xff, 0x7f, 7, 4, 0xff, 0xff, 0xff, 0x7f},
        {'V', 'O', 'R', 'N', 'A', 0, 0x84, 0xff, 0xff, 0xff, 0x7f},
        {'V', 'O', 'R', 'N', 'A', 0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9},
    };
    // A load of the valid state is the measure: a count believed allocates or loops per item.
    rt::begin();
    load(*p, valid);
    const rt::Counts validLoad = rt::end();
    // The valid load has replaced the fixture's patch, so the reference is taken again. From here
    // on, unchanged means equal to the valid state.
    before = p->editEngineUnlocked()->encodePatch();
    // JUCE writes an integer as a byte count followed by that many bytes, low byte first, with the
    // top bit of the count as the sign. So 4, ff, ff, ff, 7f is 2^31 - 1, the leading 0x84 makes
    // the same number negative, and a leading 9 announces more bytes than an int has.
    for (size_t i = 0; i < hostile.size(); ++i) {
        rt::begin();
        // The block is built inside the counted region, so its own allocation of at most 24 bytes
        // is included in the numbers compared below.
        load(*p, juce::MemoryBlock(hostile[i].data(), hostile[i].size()));
        const rt::Counts c = rt::end();
        EXPECT_LE(c.largestAllocation, validLoad.largestAllocation) << "hostile state " << i;
        EXPECT_LE(c.allocations, validLoad.allocations) << "hostile state " << i;
        ASSERT_EQ(p->editEngineUnlocked()->encodePatch(), before) << "hostile state " << i;
    }
}

TEST_F(BadState, DeeplyNestedArraysAndJsonDoNotOverflowTheStack) {
    // 20,000 arrays nested in each other as "page", built from the inside out (reversed bytes),
    // and page text of 100,000 opening brackets.
    std::vector<uint8_t> reversed{0};  // the innermost value: void
    for (int i = 0; i < 20000; ++i) {
        // Read forwards, each level is 4, four length bytes, the array marker 7, the count 1 as
        // two bytes, then the inner value. The first pass wraps 1 byte and writes length 4, and
        // the second wraps 9 and writes 12. Each level adds 8 bytes, 160,001 in the end.
        const uint32_t length = uint32_t(reversed.size()) + 3;  // marker, count 1 (2 bytes), inner
        reversed.insert(reversed.end(), {1, 1, 7});
        // The bytes are pushed high to low because the vector is turned round afterwards, which
        // leaves the low byte first as the format needs. Appending also avoids moving the whole
        // vector at every level.
        for (int b = 3; b >= 0; --b) reversed.push_back(uint8_t(length >> (8 * b)));
        reversed.push_back(4);
    }
    const std::vector<uint8_t> nested(reversed.rbegin(), reversed.rend());
    juce::MemoryOutputStream out;
    // The tree is written by hand: type name, property count, property name, value. The count of
    // children is left off, since the reader does not ask for it.
    out.writeString("VORNA");
    out.writeCompressedInt(1);
    out.writeString("page");
    out.write(nested.data(), nested.size());
    load(*p, out.getMemoryBlock());
    expectConsistent(*p, "nested arrays");

    juce::ValueTree tree("VORNA");
    // These pass the state reader as ordinary strings, so the depth is met later, where the text
    // is handled as JSON. The page then falls back to "null" and the library is dropped from the
    // next save.
    tree.setProperty("page", juce::String::repeatedString("[", 100000), nullptr);
    tree.setProperty("library", juce::String::repeatedString("{\"a\":", 50000), nullptr);
    load(*p, treeBytes(tree));
    const juce::ValueTree again = parsed(saved(*p));
    EXPECT_EQ(again["page"].toString(), "null");
    EXPECT_FALSE(again.hasProperty("library"));
}

// A fixed number of damaged states from a fixed seed; --seed=<n> --runs=<n> make a longer run.
TEST_F(BadState, RandomBytesFlippedBitsAndTruncations) {
    const test::RandomRuns runs = test::randomRuns({12345, 30000});
    std::mt19937 random(runs.seed);
    for (long run = 0; run < runs.count; ++run) {
        // Every run starts from a fresh copy of the valid state, so damage does not add up and a
        // failing run depends on the random sequence alone.
        juce::MemoryBlock bytes = valid;
        // Mode 0 is pure noise of 0 to 2047 bytes, mode 1 flips one to eight bits, and mode 2
        // flips bits and then cuts the end off. Flipped states stay close to valid, so they get
        // deeper into the reader than noise does.
        const long mode = run % 3;
        if (mode == 0) {
            bytes.setSize(random() % 2048);
            for (size_t i = 0; i < bytes.getSize(); ++i) static_cast<uint8_t*>(bytes.getData())[i] = uint8_t(random());
        } else {
            for (int flips = 1 + int(random() % 8); flips > 0; --flips)
                static_cast<uint8_t*>(bytes.getData())[random() % bytes.getSize()] ^= uint8_t(1u << (random() % 8));
            if (mode == 2) bytes.setSize(random() % bytes.getSize());
        }
        load(*p, bytes);
        // Rendering and comparing after each load would be slow, so it happens every 64 runs. The
        // loads in between pile up without an audio block, which also tests taking over several at
        // once.
        if ((run + 1) % 64 == 0) expectConsistent(*p, "run " + std::to_string(run + 1) + " from seed " + std::to_string(runs.seed));
    }
    // 30,000 is not a multiple of 64: the last check in the loop comes after run 29,952, and this
    // one covers the remaining 48.
    expectConsistent(*p, "the end");
}

TEST(StateReader, ReadsWhatJuceWrites) {
    juce::ValueTree tree("VORNA");
    tree.setProperty("version", 1, nullptr);
    // The zero in the middle shows that binary data is read by its length and not as text.
    tree.setProperty("patch", juce::MemoryBlock("\x01\x02\x00\x03", 4), nullptr);
    tree.setProperty("page", juce::String::fromUTF8("{\"t\":\"\xc3\xa9\"}"), nullptr);
    // The properties differ in stored type: int64, double, bool and an array holding a void value.
    // Each has its own marker in the stream, and reading one with the wrong length would shift
    // everything after it.
    tree.setProperty("bendRange", juce::int64(5), nullptr);
    tree.setProperty("editorW", 3.5, nullptr);
    tree.setProperty("editorH", true, nullptr);
    juce::Array<juce::var> list{1, "two", juce::var()};
    tree.setProperty("library", list, nullptr);
    tree.setProperty("ignored", 9, nullptr);
    tree.appendChild(juce::ValueTree("CHILD"), nullptr);
    const juce::MemoryBlock bytes = treeBytes(tree);
    // The last argument lists the names to keep. Eight properties were written and "ignored" is
    // not listed, so its value has to be stepped over and seven remain.
    const juce::ValueTree read = readStateTree(bytes.getData(), bytes.getSize(), "VORNA",
                                               {"version", "patch", "page", "bendRange", "editorW", "editorH", "library"});
    ASSERT_TRUE(read.isValid());
    EXPECT_EQ(read.getNumProperties(), 7);
    EXPECT_EQ(int(read["version"]), 1);
    EXPECT_EQ(*read["patch"].getBinaryData(), juce::MemoryBlock("\x01\x02\x00\x03", 4));
    EXPECT_EQ(read["page"].toString(), tree["page"].toString());
    EXPECT_EQ(juce::int64(read["bendRange"]), 5);
    EXPECT_DOUBLE_EQ(double(read["editorW"]), 3.5);
    EXPECT_TRUE(bool(read["editorH"]));
    ASSERT_TRUE(read["library"].isArray());
    EXPECT_EQ(read["library"].getArray()->size(), 3);
    EXPECT_EQ(read["library"][1].toString(), "two");
    // A tree of another type gives an invalid tree, which is how a caller tells foreign data from
    // a state without properties.
    EXPECT_FALSE(readStateTree(bytes.getData(), bytes.getSize(), "OTHER", {}).isValid());
}

TEST(DefaultMidiMap, JsonTextToMapBytes) {
    // Entries that cannot be used are left out and the rest are kept: controller 200 is above 127,
    // 16383 is no parameter number, and controller 7 names no parameter. 300 is stored low byte
    // first as 44, 1, because 256 + 44 = 300.
    EXPECT_EQ(midiMapBytesFromJson(R"({"format":"vorna-midimap","map":[{"cc":74,"nrpn":32},{"cc":200,"nrpn":5},
              {"cc":1,"nrpn":16383},{"cc":7},{"cc":10,"nrpn":300}]})"),
              (std::vector<uint8_t>{1, 74, 32, 0, 10, 44, 1}));
    // A valid map without entries is the single format byte, while text that is refused gives no
    // bytes at all. Callers can therefore tell "map nothing" from "not a map".
    EXPECT_EQ(midiMapBytesFromJson(R"({"format":"vorna-midimap","map":[]})"), std::vector<uint8_t>{1});
    EXPECT_TRUE(midiMapBytesFromJson(R"({"format":"other","map":[]})").empty());
    EXPECT_TRUE(midiMapBytesFromJson(R"({"format":"vorna-midimap","map":{}})").empty());
    EXPECT_TRUE(midiMapBytesFromJson("not json").empty());
}

TEST(DefaultMidiMap, SavedAsCrLfTextAndReadByEveryNewInstance) {
    const juce::File file = defaultMidiMapFile();
    EXPECT_EQ(file.getFullPathName(),
              juce::String(platform::environment("XDG_CONFIG_HOME")) + "/Qorvane/VORNA/Default.vornamidimap");
    file.deleteFile();
    // The text mixes both line endings. The bare newline must gain a carriage return, and the
    // existing pair must not get a second one.
    const juce::String text = "{\"format\":\"vorna-midimap\",\n\"map\":[{\"cc\":74,\"nrpn\":3}]\r\n}";
    EXPECT_EQ(saveDefaultMidiMap(text), file.getFullPathName());
    EXPECT_EQ(file.loadFileAsString(), "{\"format\":\"vorna-midimap\",\r\n\"map\":[{\"cc\":74,\"nrpn\":3}]\r\n}");
    // An empty result means that nothing was saved. The text is checked before the file is opened
    // for writing, or the good map from above would be lost.
    EXPECT_EQ(saveDefaultMidiMap("{\"format\":\"nope\"}"), "");
    EXPECT_TRUE(file.loadFileAsString().contains("vorna-midimap")) << "the old file stays";

    Processor p(test::recordingEngine());
    const std::vector<Event> expected{{test::kMapDecode, 4, 74, 0}};
    // No block has run yet, so the constructor itself must have given the map to both engines. The
    // event holds the map's length of 4 bytes and its first controller, 74.
    EXPECT_EQ(Log(p.editEngineUnlocked()).only({test::kMapDecode}), expected);
    EXPECT_EQ(Log(p.audioEngineUnlocked()).only({test::kMapDecode}), expected);

    // The file exists and is valid JSON, but its map is not a list. A new instance must start
    // without decoding anything from it.
    file.replaceWithText("{\"format\":\"vorna-midimap\",\"map\":7}");
    Processor q(test::recordingEngine());
    EXPECT_TRUE(Log(q.editEngineUnlocked()).only({test::kMapDecode}).empty());
    // The file is shared by every processor created later, so leaving it would change what other
    // tests see at start.
    file.deleteFile();
}

}  // namespace
}  // namespace vorna
