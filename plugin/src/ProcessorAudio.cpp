// The audio thread: rebuild, commands, host automation, tempo and transport, MIDI, rendering with
// resampling, and the live capture. Nothing here waits for a lock or allocates.
#include <cmath>

#include "Parameter.h"
#include "Processor.h"

namespace vorna {

namespace {

constexpr int kLiveEveryFrames = 1024;
constexpr double kMaxTempo = 999.0;

float normalisedOf(int knob) { return float(knob) / 65535.0f; }

void storeMax(std::atomic<int32_t>& target, int32_t v) {
    int32_t old = target.load();
    while (v > old && !target.compare_exchange_weak(old, v)) {
    }
}

}  // namespace

void Processor::prepareToPlay(double sampleRate, int) {
    resampler.prepare(sampleRate);
    const int latency = resampler.latency();
    if (latency != getLatencySamples()) setLatencySamples(latency);
}

void Processor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) {
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    if (audioEngine == nullptr || buffer.getNumChannels() < 2 || unsupportedHost.load()) return;

    if (resyncPending.load() && stateLock.tryEnter()) {
        rebuild();
        stateLock.exit();
    }
    runCommands();
    applyHostAutomation();
    followPlayHead();

    const int frames = buffer.getNumSamples();
    float* left = buffer.getWritePointer(0);
    float* right = buffer.getWritePointer(1);
    int h = 0;
    for (const juce::MidiMessageMetadata event : midi) {
        const int t = juce::jlimit(0, frames, event.samplePosition);
        if (h < t) {
            renderFrames(left + h, right + h, t - h);
            h = t;
        }
        if (event.numBytes > 0) handleMidi(event.data, event.numBytes);
    }
    if (h < frames) renderFrames(left + h, right + h, frames - h);

    audioEngine->sp_poll();
}

void Processor::rebuild() {
    EngineLibrary& a = *audioEngine;
    EngineLibrary& e = *editEngine;
    resyncPending.store(false);
    commands.dropAll();
    for (int slot = 0; slot < kBankSlots; ++slot) {
        const juce::MemoryBlock& image = bankImages[size_t(slot)];
        a.installBank(slot, static_cast<const uint8_t*>(image.getData()), image.getSize());
    }
    uint8_t map[kMidiMapBytes];
    const int n = e.encodeMidiMap(map);
    a.decodeMidiMap(map, size_t(n));
    e.copyPatchTo(a);
    a.sw_set_plain(kBendRangeParam, bendRangeIndex() * 100);
    enginePanic();
    a.sw_publish();
    for (int p : automatable) refreshAudioValue(p);
}

void Processor::refreshAudioValue(int p) {
    if (p >= 0 && p < kParamCount && parameters[size_t(p)] != nullptr)
        audioValues[size_t(p)] = normalisedOf(audioEngine->sw_value(p));
}

void Processor::refreshAudioValuesOfRecords(const uint8_t* bytes, size_t length) {
    size_t i = 0;
    while (i + 2 <= length) {
        const int id = bytes[i];
        const size_t n = bytes[i + 1];
        if (i + 2 + n > length) break;
        if (id != 255)
            refreshAudioValue(id);
        else if (n > 0)
            refreshAudioValue(255 + bytes[i + 2]);
        i += 2 + n;
    }
}

void Processor::runCommands() {
    EngineLibrary& a = *audioEngine;
    CommandQueue::Command c;
    while (commands.next(c)) {
        switch (c.kind) {
            case CommandQueue::patch:
                a.decodePatch(c.payload, c.length);
                a.sw_publish();
                for (int p : automatable) refreshAudioValue(p);
                break;
            case CommandQueue::records:
                a.applyRecords(c.payload, c.length);
                a.sw_publish();
                refreshAudioValuesOfRecords(c.payload, c.length);
                break;
            case CommandQueue::note:
                if (c.second != 0)
                    noteOn(c.first, c.second);
                else
                    noteOff(c.first);
                break;
            case CommandQueue::panic:
                held.fill(false);
                enginePanic();
                break;
            case CommandQueue::transport: a.sw_transport(c.first); break;
            case CommandQueue::bank: a.installBank(c.first, c.payload, c.length); break;
            case CommandQueue::midimap: a.decodeMidiMap(c.payload, c.length); break;
            default: break;
        }
    }
}

void Processor::applyHostAutomation() {
    bool any = false;
    for (int p : automatable) {
        const float v = parameters[size_t(p)]->getValue();
        if (v == audioValues[size_t(p)]) continue;
        audioEngine->sw_set_value(p, knobOf(v));
        audioValues[size_t(p)] = v;
        any = true;
    }
    if (any) audioEngine->sw_publish();
}

void Processor::followPlayHead() {
    juce::AudioPlayHead* head = getPlayHead();
    if (head == nullptr) return;
    const juce::Optional<juce::AudioPlayHead::PositionInfo> position = head->getPosition();
    if (!position.hasValue()) return;
    const juce::Optional<double> bpm = position->getBpm();
    if (!bpm.hasValue()) return;
    const double tempo = *bpm;
    if (std::isfinite(tempo) && std::round(tempo) != std::round(lastTempo)) {
        lastTempo = tempo;
        const double rounded = juce::jlimit(0.0, kMaxTempo, std::round(tempo));
        audioEngine->sw_set_plain(kTempoParam, int(rounded) * 100);
    }
    const bool nowPlaying = position->getIsPlaying();
    if (nowPlaying != playing) {
        playing = nowPlaying;
        audioEngine->sw_transport(nowPlaying ? 1 : 0);
    }
}

void Processor::handleMidi(const uint8_t* data, int size) {
    EngineLibrary& a = *audioEngine;
    const int status = data[0];
    const int type = status & 0xf0;
    const int d1 = size > 1 ? data[1] & 0x7f : 0;
    const int d2 = size > 2 ? data[2] & 0x7f : 0;
    const bool full = size >= 3;
    if (type == 0x90 && full && d2 > 0) {
        held[size_t(d1)] = false;
        noteOn(d1, d2);
    } else if ((type == 0x80 || type == 0x90) && full) {
        if (sustain)
            held[size_t(d1)] = true;
        else
            noteOff(d1);
    } else if (type == 0xb0 && full) {
        handleController(d1, d2);
    } else if (type == 0xe0 && full) {
        a.sp_controller(2, d2 * 128 + d1);
    } else if (type == 0xd0 && size >= 2) {
        a.sp_controller(1, d1 * 128);
    }
}

void Processor::handleController(int c, int value) {
    EngineLibrary& a = *audioEngine;
    if (c == 64) {
        if (value >= 64)
            sustain = true;
        else
            pedalUp();
    } else if (c == 123 || c == 120) {
        held.fill(false);
        enginePanic();
    } else if (c == 121) {
        pedalUp();
        a.sp_controller(0, 0);
        a.sp_controller(1, 0);
        a.sp_controller(2, 8192);
        a.sp_reset_controllers();
    } else if (c == 1) {
        a.sp_controller(0, value * 128);
    } else {
        int target = learnTarget.load();
        if (target >= 0 && a.sw_midimap_learnable(c) && learnTarget.compare_exchange_strong(target, -1)) {
            a.sw_midimap_assign(c, target);
            learned.store(target + 65536 * c);
        }
        if (a.sp_cc(c, value) != 0) {
            a.sw_publish();
            const int p = a.sp_cc_last();
            if (p >= 0 && p < kParamCount && parameters[size_t(p)] != nullptr) {
                const float v = normalisedOf(a.sw_value(p));
                audioValues[size_t(p)] = v;
                noteHostChange(p, v);
            }
        }
    }
}

void Processor::noteHostChange(int p, float value) {
    // The value itself is atomic; telling the host takes the framework's listener locks, so the
    // message-thread timer does that part.
    parameters[size_t(p)]->setValue(value);
    hostChangePending[size_t(p)].store(true);
}

void Processor::pedalUp() {
    sustain = false;
    for (int note = 0; note < 128; ++note) {
        if (!held[size_t(note)]) continue;
        held[size_t(note)] = false;
        noteOff(note);
    }
}

void Processor::noteOn(int note, int velocity) {
    makeNoteRoom(kNoteOnEvents);
    audioEngine->sp_note_on(note, velocity);
}

void Processor::noteOff(int note) {
    makeNoteRoom(kNoteOffEvents);
    audioEngine->sp_note_off(note);
}

void Processor::enginePanic() {
    makeNoteRoom(kPanicEvents);
    audioEngine->sw_panic();
}

void Processor::makeNoteRoom(int events) {
    // The output up to the event is rendered already; when the queue is still full the engine
    // renders ahead a frame at a time, each delaying this and later events by one engine frame.
    // Only with its whole buffer rendered ahead (tens of thousands of events at one instant)
    // would an event be dropped.
    while (!noteRoom.fits(events) && resampler.hasRoomFor(1)) {
        resampler.append(renderEngine(1), 1);
        afterEngineRender(1);
    }
    noteRoom.queued(events);
}

void Processor::renderFrames(float* left, float* right, int n) {
    resampler.render(
        left, right, n, [this] { return renderEngine(kRenderChunk); }, [this] { afterEngineRender(kRenderChunk); });
}

const float* Processor::renderEngine(int frames) {
    noteRoom.rendered();
    return audioEngine->sw_render(frames);
}

void Processor::afterEngineRender(int frames) {
    liveCounter += frames;
    if (liveCounter >= kLiveEveryFrames) {
        liveCounter = 0;
        captureLive();
    }
}

void Processor::captureLive() {
    EngineLibrary& a = *audioEngine;
    LiveSnapshot& s = liveSnapshot;
    a.sw_live();
    s.voices.store(a.sw_voices());
    s.voiceStep.store(a.sw_live_voice_step());
    for (int i = 0; i < 18; ++i) s.fx[i].store(a.sw_live_fx(i));
    for (int i = 18; i < 20; ++i) storeMax(s.fx[i], a.sw_live_fx(i));
    for (int i = 0; i < 5; ++i) s.chaos[i].store(a.sw_live_chaos(i));
    for (int i = 0; i < 2; ++i) s.pos[i].store(a.sw_live_pos(i));
    for (int k = 0; k < 3; ++k) {
        s.env[k].store(a.sw_live_env(k));
        s.envLevel[k].store(a.sw_live_env_level(k));
    }
    for (int k = 0; k < 4; ++k) s.lfo[k].store(int32_t(a.sw_live_lfo(k)));
    for (int w = 0; w < 4; ++w) s.gated[w].store(int32_t(a.sw_gated(w)));
    const int32_t* values = a.sw_mod_values();
    for (int p = 0; p < kParamCount; ++p) s.mod[p].store(a.sw_mod(p) && values != nullptr ? values[2] : -1);
}

}  // namespace vorna
