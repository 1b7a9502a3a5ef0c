// The demo phrase: C - Am - F - G - C at 100 beats per minute.
#include "demo_phrase.h"

namespace {

constexpr double kSecondsPerBeat = 0.6;
constexpr int kChordVelocity = 72;
constexpr int kMelodyVelocity = 100;

struct Chord {
    double beat;
    double beats;
    int notes[4];  // bass and three chord tones
};

struct Tune {
    double beat;
    double beats;
    int note;
};

const Chord kChords[] = {
    {0, 3.75, {48, 55, 60, 64}},    // C
    {4, 3.75, {45, 57, 60, 64}},    // Am
    {8, 3.75, {41, 57, 60, 65}},    // F
    {12, 3.75, {43, 55, 59, 62}},   // G
    {16, 4.0, {36, 55, 60, 64}},    // C
};

const Tune kMelody[] = {
    {0, 1, 76},    {1, 0.5, 74}, {1.5, 0.5, 72}, {2, 1, 74},     {3, 1, 76},
    {4, 1, 76},    {5, 1, 72},   {6, 2, 69},
    {8, 1, 77},    {9, 0.5, 76}, {9.5, 0.5, 74}, {10, 1, 72},    {11, 1, 69},
    {12, 1, 71},   {13, 1, 74},  {14, 1.5, 79},  {15.5, 0.5, 77},
    {16, 1, 76},   {17, 3, 72},
};

}  // namespace

std::vector<NoteEvent> demo_phrase() {
    std::vector<Note> notes;
    for (const Chord& c : kChords)
        for (int n : c.notes)
            notes.push_back({n, c.beat * kSecondsPerBeat, c.beats * kSecondsPerBeat, kChordVelocity});
    for (const Tune& t : kMelody)
        notes.push_back({t.note, t.beat * kSecondsPerBeat, t.beats * kSecondsPerBeat, kMelodyVelocity});
    return note_events(notes);
}
