// The saved state: a value tree "VORNA" with the patch, bank images, page data, MIDI map, bend
// range and editor size. Loading trusts nothing in the data.
#include <cmath>

#include "MidiMapFile.h"
#include "Parameter.h"
#include "Processor.h"
#include "StateReader.h"

namespace vorna {

namespace {

const juce::Identifier kType{"VORNA"};
const juce::Identifier kVersion{"version"}, kPatch{"patch"}, kPage{"page"}, kMidiMap{"midimap"},
    kBendRange{"bendRange"}, kLibrary{"library"}, kEditorW{"editorW"}, kEditorH{"editorH"};
const juce::Identifier kBanks[kBankSlots] = {"bank0", "bank1", "bank2"};

constexpr int kMaxBendIndex = 1000;
constexpr int kMaxEditorSide = 16384;

float normalisedOf(int knob) { return float(knob) / 65535.0f; }

// A property as an int, whatever its type; out-of-range numbers are limited, never wrapped.
int intOf(const juce::var& v, int fallback, int lowest, int highest) {
    double d = double(fallback);
    if (v.isInt() || v.isInt64())
        d = double(juce::int64(v));
    else if (v.isDouble())
        d = std::isfinite(double(v)) ? std::trunc(double(v)) : double(fallback);
    else if (v.isBool())
        d = bool(v) ? 1.0 : 0.0;
    else if (v.isString())
        d = std::trunc(v.toString().getDoubleValue());
    else if (!v.isVoid())
        d = 0.0;
    if (!std::isfinite(d)) d = double(fallback);
    return int(juce::jlimit(double(lowest), double(highest), d));
}

juce::String jsonLine(const juce::var& v) { return v.isVoid() ? juce::String("null") : juce::JSON::toString(v, true); }

}  // namespace

void Processor::getStateInformation(juce::MemoryBlock& destination) {
    flushHostAutomation();
    const juce::ScopedLock lock(stateLock);
    destination.reset();
    if (editEngine == nullptr) return;
    EngineLibrary& e = *editEngine;

    juce::ValueTree tree(kType);
    tree.setProperty(kVersion, 1, nullptr);
    const std::vector<uint8_t> patch = e.encodePatch();
    tree.setProperty(kPatch, juce::var(juce::MemoryBlock(patch.data(), patch.size())), nullptr);
    for (int slot = 0; slot < kBankSlots; ++slot)
        if (bankImages[size_t(slot)].getSize() > 0) tree.setProperty(kBanks[slot], bankImages[size_t(slot)], nullptr);
    tree.setProperty(kPage, jsonLine(pageState), nullptr);
    const std::vector<uint8_t> map = e.encodeMidiMap();
    tree.setProperty(kMidiMap, juce::var(juce::MemoryBlock(map.data(), map.size())), nullptr);
    tree.setProperty(kBendRange, bendRangeIndex(), nullptr);
    if (!library.isVoid()) tree.setProperty(kLibrary, jsonLine(library), nullptr);
    tree.setProperty(kEditorW, editorWidth.load(), nullptr);
    tree.setProperty(kEditorH, editorHeight.load(), nullptr);

    juce::MemoryOutputStream out(destination, false);
    tree.writeToStream(out);
}

void Processor::setStateInformation(const void* data, int sizeInBytes) {
    if (data == nullptr || sizeInBytes <= 0) return;
    static const juce::Array<juce::Identifier> keys{kVersion, kPatch,   kBanks[0], kBanks[1], kBanks[2], kPage,
                                                    kMidiMap, kBendRange, kLibrary, kEditorW, kEditorH};
    const juce::ValueTree tree = readStateTree(data, size_t(sizeInBytes), kType, keys);
    if (!tree.isValid()) return;
    {
        const juce::ScopedLock lock(stateLock);
        if (editEngine == nullptr) return;
        EngineLibrary& e = *editEngine;

        for (int slot = 0; slot < kBankSlots; ++slot) {
            juce::MemoryBlock image;
            if (const juce::MemoryBlock* block = tree.getProperty(kBanks[slot]).getBinaryData())
                image = juce::MemoryBlock(block->getData(), juce::jmin(block->getSize(), size_t(kBankBytes)));
            bankImages[size_t(slot)] = image;
            e.installBank(slot, static_cast<const uint8_t*>(image.getData()), image.getSize());
        }

        if (const juce::MemoryBlock* patch = tree.getProperty(kPatch).getBinaryData())
            e.decodePatch(static_cast<const uint8_t*>(patch->getData()), patch->getSize());
        else
            e.sw_decode(0);

        const int bend = tree.hasProperty(kBendRange) ? intOf(tree[kBendRange], 1, 0, kMaxBendIndex) : 1;
        e.sw_set_plain(kBendRangeParam, bend * 100);
        e.sw_clear_changed(kClearAllMarks);

        if (const juce::MemoryBlock* map = tree.getProperty(kMidiMap).getBinaryData())
            if (map->getSize() > 0 && map->getSize() <= size_t(kMidiMapBytes))
                e.decodeMidiMap(static_cast<const uint8_t*>(map->getData()), map->getSize());

        learnTarget.store(-1);
        pageState = parseJsonBounded(tree.getProperty(kPage).toString());
        library = tree.hasProperty(kLibrary) ? parseJsonBounded(tree.getProperty(kLibrary).toString()) : juce::var();
        pendingRecords.reset();

        for (int p : automatable) {
            const float v = normalisedOf(e.sw_value(p));
            messageValues[size_t(p)] = v;
            parameters[size_t(p)]->setValue(v);
        }
        editorWidth.store(intOf(tree[kEditorW], 0, 0, kMaxEditorSide));
        editorHeight.store(intOf(tree[kEditorH], 0, 0, kMaxEditorSide));
        resyncPending.store(true);
    }
    stateGen.fetch_add(1);
}

}  // namespace vorna
