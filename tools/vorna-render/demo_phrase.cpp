// The demo: C - Am - F - G at 100 beats per minute, played four times, each time by another factory
// preset and another part: chords on a pad, a bass line, the melody on a lead, chords held under
// an arpeggio. A part starts a beat after the one before it ends; its preset is loaded half a beat
// before its first note, in the silence between the parts.
#include "demo_phrase.h"

#include <algorithm>

namespace {

constexpr double kSecondsPerBeat = 0.6;
constexpr double kPartBeats = 8;
constexpr double kGapBeats = 1;
constexpr double kDetached = 0.9;  // share of its time a note is held
constexpr int kVelocity = 96;

// The factory presets of the four parts.
constexpr int kPadPreset = 41;    // WARM WASH
constexpr int kBassPreset = 8;    // THE REALEST
constexpr int kLeadPreset = 23;   // VORNA LEAD
constexpr int kArpPreset = 70;    // CLASSIC ARP

struct Step {
    double beat;   // within the part
    double beats;
    int notes[3];  // 0 ends the list
};

const Step kPad[] = {
    {0, 2, {48, 55, 64}}, {2, 2, {45, 52, 60}}, {4, 2, {41, 48, 57}}, {6, 2, {43, 50, 59}},
};

const Step kBass[] = {
    {0, 0.5, {36}},   {0.5, 0.5, {48}}, {1, 0.5, {36}}, {1.5, 0.5, {43}},
    {2, 0.5, {33}},   {2.5, 0.5, {45}}, {3, 0.5, {33}}, {3.5, 0.5, {40}},
    {4, 0.5, {29}},   {4.5, 0.5, {41}}, {5, 0.5, {29}}, {5.5, 0.5, {36}},
    {6, 0.5, {31}},   {6.5, 0.5, {43}}, {7, 0.5, {35}}, {7.5, 0.5, {38}},
};

const Step kLead[] = {
    {0, 1, {76}}, {1, 0.5, {74}}, {1.5, 0.5, {72}}, {2, 1, {74}}, {3, 1, {76}},
    {4, 1, {77}}, {5, 0.5, {76}}, {5.5, 0.5, {74}}, {6, 1.5, {79}}, {7.5, 0.5, {77}},
};

const Step kArp[] = {
    {0, 2, {60, 64, 67}}, {2, 2, {57, 60, 64}}, {4, 2, {53, 57, 60}}, {6, 2, {55, 59, 62}},
};

struct Part {
    int preset;
    const Step* steps;
    int count;
    double held;  // share of a step's time its notes are held
};

template <int N>
constexpr Part part(int preset, const Step (&steps)[N], double held) { return {preset, steps, N, held}; }

const Part kParts[] = {
    part(kPadPreset, kPad, kDetached),
    part(kBassPreset, kBass, kDetached),
    part(kLeadPreset, kLead, kDetached),
    part(kArpPreset, kArp, 1.0),
};

NoteEvent preset_change(double seconds, int preset) {
    NoteEvent e{seconds, 0, 0};
    e.kind = EventKind::kPreset;
    e.number = preset;
    return e;
}

}  // namespace

std::vector<NoteEvent> demo_phrase() {
    std::vector<Note> notes;
    std::vector<NoteEvent> changes;
    double start = 0;
    for (const Part& p : kParts) {
        changes.push_back(preset_change(std::max(0.0, start - kGapBeats / 2) * kSecondsPerBeat, p.preset));
        for (int i = 0; i < p.count; ++i) {
            const Step& s = p.steps[i];
            for (int note : s.notes)
                if (note != 0)
                    notes.push_back({note, (start + s.beat) * kSecondsPerBeat, s.beats * p.held * kSecondsPerBeat, kVelocity});
        }
        start += kPartBeats + kGapBeats;
    }
    std::vector<NoteEvent> events = note_events(notes);
    events.insert(events.begin(), changes.begin(), changes.end());
    sort_events(events);
    return events;
}

std::vector<NoteEvent> without_preset_changes(std::vector<NoteEvent> events) {
    events.erase(std::remove_if(events.begin(), events.end(), [](const NoteEvent& e) { return e.kind == EventKind::kPreset; }),
                 events.end());
    return events;
}
