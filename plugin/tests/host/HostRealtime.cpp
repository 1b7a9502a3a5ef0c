// Real-time safety as a DAW runs the plug-in, and damaged project state through the VST3 path.
#include <link.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <thread>

#include "RealtimeHooks.h"
#include "TestHost.h"
#include "TestPlayHead.h"

namespace vorna::host_test {
namespace {

using juce::MidiMessage;

// Two checks that register under a name for the host frame to run. The first plays blocks on an
// audio thread while the main thread keeps saving and reloading state, and expects no allocation
// and no waiting call. findOurCode gathers the address ranges in g_ours for it, which has to be
// finished before the audio thread starts, because inOurs reads them there without a lock. The
// second damages the component bytes inside the host's state wrapper in six ways, loads each
// result, and at the end wants the undamaged state back byte for byte.
struct Range {
    uintptr_t begin, end;
};

// Code that is ours: the vorna functions of the plug-in module, and the engine copies.
std::vector<Range> g_ours;

// One frame inside a range is enough, so a library call made from our code still counts as long as
// the caller is among the frames. The scan neither allocates nor locks, which it must not do as
// the filter handed to rt::begin. With g_ours empty the answer is false.
bool inOurs(void* const* frames, int n) {
    for (int i = 0; i < n; ++i) {
        const auto a = reinterpret_cast<uintptr_t>(frames[i]);
        for (const Range& r : g_ours)
            if (a >= r.begin && a < r.end) return true;
    }
    return false;
}

// base stays 0 until a loaded object's path ends in suffix; findOurCode takes 0 to mean not
// loaded.
struct Module {
    std::string suffix;
    uintptr_t base = 0;
    std::vector<Range> segments;
};

// Callback of dl_iterate_phdr, called once per loaded object. The answer 0 keeps the walk going,
// so every wanted module gets its chance.
int findModule(dl_phdr_info* info, size_t, void* data) {
    auto* wanted = static_cast<std::vector<Module>*>(data);
    const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
    for (Module& m : *wanted) {
        // The length test comes first because the subtraction is unsigned: a name of 7 characters
        // against the 9 of "/Vorna.so" would wrap to a huge position and compare would throw.
        if (name.size() < m.suffix.size() || name.compare(name.size() - m.suffix.size(), m.suffix.size(), m.suffix) != 0)
            continue;
        // dlpi_addr is the load bias, the difference between an address in memory and the one
        // written in the file, so it can be added directly to the values nm prints.
        m.base = info->dlpi_addr;
        for (int i = 0; i < info->dlpi_phnum; ++i)
            if (info->dlpi_phdr[i].p_type == PT_LOAD)
                m.segments.push_back({info->dlpi_addr + info->dlpi_phdr[i].p_vaddr,
                                      info->dlpi_addr + info->dlpi_phdr[i].p_vaddr + info->dlpi_phdr[i].p_memsz});
    }
    return 0;
}

// Address ranges of the plug-in's own functions (its symbol table, read with nm) and of every
// loaded engine copy.
void findOurCode(const juce::String& bundle) {
    const juce::String binary = bundle + "/Contents/x86_64-linux/Vorna.so";
    std::vector<Module> modules{{"/Vorna.so"}};
    dl_iterate_phdr(findModule, &modules);
    // Without the load bias the symbol values cannot be turned into live addresses, so the plug-in
    // must have been created before this call.
    expect(modules[0].base != 0, "the plug-in module is not loaded");

    // Ranges from an earlier call may belong to a module that has since been unloaded or moved.
    g_ours.clear();
    // -S adds the sizes that give each range its end, and -C the readable names the prefix test
    // below needs.
    const std::string command = "nm -C --defined-only -S '" + binary.toStdString() + "'";
    FILE* nm = popen(command.c_str(), "r");
    expect(nm != nullptr, "cannot run nm");
    char line[4096];
    while (std::fgets(line, sizeof(line), nm) != nullptr) {
        unsigned long long value = 0, size = 0;
        char type = 0;
        int used = 0;
        // A symbol without a size has its type letter in the second field. For "T" the second
        // conversion fails and the line is skipped. %n does not count as a conversion, so 3 means
        // that everything was read, and used is then where the name starts.
        if (std::sscanf(line, "%llx %llx %c %n", &value, &size, &type, &used) < 3) continue;
        // Only functions matter: t is a local text symbol, T a global one.
        if (type != 't' && type != 'T') continue;
        // The name must begin with vorna::, so a standard template instantiated with one of our
        // types is left out, although vorna:: occurs inside its name.
        if (std::string(line + used).rfind("vorna::", 0) != 0) continue;
        // Half-open range: with base 0x7f0000000000, value 0x1200 and size 0x40 it runs from
        // 0x7f0000001200 up to but not including 0x7f0000001240.
        g_ours.push_back({modules[0].base + uintptr_t(value), modules[0].base + uintptr_t(value + size)});
    }
    pclose(nm);
    // A stripped module would leave almost no ranges, and the check would then pass without having
    // watched the plug-in.
    expect(g_ours.size() > 50, "the plug-in module has no symbol table to find its own code in");

    std::vector<Module> engines;
    // dl_iterate_phdr takes a plain function pointer, hence a static member that gets the vector
    // through data.
    struct Collect {
        static int each(dl_phdr_info* info, size_t, void* data) {
            const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            if (name.find("/VORNA-engine/engine-") == std::string::npos) return 0;
            // For an engine copy the whole loaded segments count, so no symbol table is needed
            // here.
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_LOAD)
                    static_cast<std::vector<Range>*>(data)->push_back(
                        {info->dlpi_addr + info->dlpi_phdr[i].p_vaddr,
                         info->dlpi_addr + info->dlpi_phdr[i].p_vaddr + info->dlpi_phdr[i].p_memsz});
            return 0;
        }
    };
    // g_ours already holds the plug-in's functions; only growth beyond this size proves that an
    // engine copy was found.
    const size_t before = g_ours.size();
    dl_iterate_phdr(Collect::each, &g_ours);
    expect(g_ours.size() > before, "no engine copy is loaded");
}

Registration realtime("realtime", [](Host& host) {
    auto p = host.create(48000.0, 256);
    findOurCode(host.options().bundle);
    test::PlayHead head;
    p->setPlayHead(&head);
    std::vector<juce::AudioProcessorParameter*> params;
    for (auto& named : automatableParameters(*p)) params.push_back(named.second);

    // The audio thread runs at least kBlocks counted blocks and on until the message thread has
    // done kLoads state loads meanwhile.
    constexpr long kBlocks = 1000, kLoads = 50;
    std::atomic<bool> done{false};
    std::atomic<long> allocations{0}, waits{0}, blocks{0}, loads{0};
    // Not atomic: the audio thread alone writes it, and the main thread reads it only after the
    // join.
    std::string where;
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, 256);
        // Both minimums must be met. The first 8 blocks are not counted, so at least 1008 blocks
        // are played.
        for (int block = 0; blocks < kBlocks || loads < kLoads; ++block) {
            juce::MidiBuffer midi;
            midi.addEvent(MidiMessage::noteOn(1, 36 + block % 48, uint8_t(100)), block % 256);
            // Ends the note begun 8 blocks earlier, since adding 40 modulo 48 equals subtracting
            // 8. Block 8 gives 48 % 48 = 0 and releases note 36 from block 0, so about eight notes
            // overlap.
            midi.addEvent(MidiMessage::noteOff(1, 36 + (block + 40) % 48), (block * 5) % 256);
            // Controller 64 is the sustain pedal, down in every fourth block, so some note-offs
            // arrive while it is held. The modulo keeps the position inside the 256 frames.
            midi.addEvent(MidiMessage::controllerEvent(1, 64, block % 4 == 0 ? 127 : 0), (block * 3) % 256);
            midi.addEvent(MidiMessage::controllerEvent(1, 74, block % 128), 10);
            midi.addEvent(MidiMessage::pitchWheel(1, (block * 131) % 16384), 20);
            if (block % 50 == 0) midi.addEvent(MidiMessage::controllerEvent(1, 121, 0), 255);
            head.bpm = 90.0 + (block % 100) * 0.3;
            // The transport flips every 20 blocks: stopped for blocks 0 to 19, playing for 20 to
            // 39.
            head.playing = (block / 20) % 2 == 1;
            // Host automation reaches the plug-in inside this block.
            params[size_t(block * 7) % params.size()]->setValue(float(block % 64) / 63.0f);
            // The first blocks set up the host side's own buffers; the plug-in is counted from then on.
            rt::begin(inOurs);
            p->processBlock(buffer, midi);
            const rt::Counts c = rt::end();
            // Begin and end still ran for these warm-up blocks; only their counts are thrown away.
            if (block < 8) continue;
            // Only the first offending block is described, the totals below cover the rest.
            if (c.allocations + c.waits > 0 && where.empty())
                where = "block " + std::to_string(block) + "\nallocation:" + c.firstAllocation + "\nwait:" + c.firstWait;
            allocations += c.allocations;
            waits += c.waits;
            ++blocks;
        }
        done = true;
    });
    // The message thread meanwhile: texts, saving and loading (each load rebuilds the audio engine).
    while (!done) {
        juce::MemoryBlock state;
        p->getStateInformation(state);
        p->setStateInformation(state.getData(), int(state.getSize()));
        params[0]->getText(0.5f, 100);
        // Counted after the load has returned, so the audio thread cannot stop on a load still
        // under way.
        ++loads;
    }
    audio.join();
    // head is declared after p and so destroyed before it; the instance must not keep pointing at
    // it.
    p->setPlayHead(nullptr);
    expect(allocations == 0 && waits == 0, std::to_string(allocations.load()) + " allocations and " +
                                               std::to_string(waits.load()) + " waiting calls on the audio thread, first at " + where);
});

// The host's project format around the plug-in's own state bytes.
juce::MemoryBlock hostState(const juce::MemoryBlock& component) {
    // The component bytes travel as Base64 text in an IComponent element; componentState undoes
    // exactly this.
    juce::XmlElement xml("VST3PluginState");
    xml.createNewChildElement("IComponent")->addTextElement(component.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(xml, block);
    return block;
}

juce::MemoryBlock componentState(const juce::MemoryBlock& host) {
    auto xml = juce::AudioProcessor::getXmlFromBinary(host.getData(), int(host.getSize()));
    // The null test stands first, as getXmlFromBinary answers null for data it does not recognise.
    expect(xml != nullptr && xml->getChildByName("IComponent") != nullptr, "the host state has no component state");
    juce::MemoryBlock component;
    component.fromBase64Encoding(xml->getChildByName("IComponent")->getAllSubText());
    return component;
}

Registration stateFuzz("state_fuzz", [](Host& host) {
    auto p = host.create(48000.0, 256);
    juce::AudioProcessorParameter* cutoff = nullptr;
    for (auto& named : automatableParameters(*p))
        if (named.first == "Filter Cutoff") cutoff = named.second;
    expect(cutoff != nullptr, "no cutoff parameter");
    cutoff->setValue(0.2f);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    // The parameter change reaches the plug-in with a block, so one has to run before the state is
    // saved.
    p->processBlock(buffer, midi);
    juce::MemoryBlock valid;
    p->getStateInformation(valid);
    // The damage goes into the inner bytes and is wrapped again afterwards. Damage to the outer
    // XML would exercise the host's parser instead of the plug-in.
    const juce::MemoryBlock component = componentState(valid);
    // The cases below rely on this: one reaches 23 bytes back from the end, another writes 5 bytes
    // at a random place.
    expect(component.getSize() > 32, "a tiny component state");

    // The same seed and number of runs repeat the same choices, which is why both are printed at
    // the end.
    std::mt19937 random(host.options().seed);
    long runs = 0;
    while (runs < host.options().runs) {
        juce::MemoryBlock bytes = component;
        auto* data = static_cast<uint8_t*>(bytes.getData());
        // The kinds take turns, so 600 runs give 100 of each.
        switch (runs % 6) {
            case 0:  // random bytes
                bytes.setSize(random() % 4096);
                // setSize may move the block, so the pointer taken before it is no longer valid.
                data = static_cast<uint8_t*>(bytes.getData());
                for (size_t i = 0; i < bytes.getSize(); ++i) data[i] = uint8_t(random());
                break;
            case 1:  // truncated
                // Between 0 and one byte less than the full size, so something is always missing.
                bytes.setSize(random() % component.getSize());
                break;
            case 2:  // flipped bits
                for (int n = 1 + int(random() % 6); n > 0; --n) data[random() % bytes.getSize()] ^= uint8_t(1u << (random() % 8));
                break;
            case 3:  // a size field anywhere replaced by a huge one
            {
                // at is at most size - 6, which keeps all five bytes inside the block.
                const size_t at = random() % (bytes.getSize() - 5);
                const uint8_t huge[5] = {0x04, 0xff, 0xff, 0xff, 0x7f};
                std::memcpy(data + at, huge, 5);
                break;
            }
            case 4:  // the framework's private block with a damaged length
            {
                // Counted from the end: in a state of 100 bytes the 8 length bytes at 77 to 84 are
                // overwritten and the 15 of the name after them stay intact.
                const size_t tail = 8 + 15;  // length, "JUCEPrivateData"
                for (int b = 0; b < 8; ++b) data[bytes.getSize() - tail + size_t(b)] = uint8_t(random());
                break;
            }
            default:  // oversized: the state followed by megabytes of noise
            {
                juce::MemoryBlock noise(size_t(1 + random() % 4) << 20);
                auto* n = static_cast<uint8_t*>(noise.getData());
                for (size_t i = 0; i < noise.getSize(); i += 97) n[i] = uint8_t(random());
                bytes.append(noise.getData(), noise.getSize());
            }
        }
        const juce::MemoryBlock wrapped = hostState(bytes);
        p->setStateInformation(wrapped.getData(), int(wrapped.getSize()));
        // runs is raised here, after the switch used its old value. Every 16th load is followed by
        // a block and a save, 37 times in 600 runs.
        if (++runs % 16 == 0) {
            p->processBlock(buffer, midi);
            juce::MemoryBlock now;
            p->getStateInformation(now);
            expect(now.getSize() > 0, "no state after run " + std::to_string(runs));
        }
    }
    // Still whole: the valid state loads and saves back to the same bytes.
    p->setStateInformation(valid.getData(), int(valid.getSize()));
    p->processBlock(buffer, midi);
    juce::MemoryBlock again;
    p->getStateInformation(again);
    expect(again == valid, "after " + std::to_string(runs) + " damaged loads the valid state no longer round-trips");
    std::printf("state_fuzz: %ld damaged loads from seed %u\n", runs, host.options().seed);
});

}  // namespace
}  // namespace vorna::host_test
