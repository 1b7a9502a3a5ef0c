// The demo phrase: C - Am - F - G - C at 100 beats per minute, the chords broken into eighth notes
// (low, high, middle, high) under the melody. Every voice of the default sound plays at full level
// whatever the velocity, so at most two notes sound at once: three in phase would pass the output
// stage's soft-clip knee.
#include "demo_phrase.h"

namespace {

constexpr double kSecondsPerBeat = 0.6;
constexpr double kEighth = 0.5;         // beats
constexpr double kDetached = 0.9;       // share of its time a note is held: releases end before the next note
constexpr int kAccompanimentVelocity = 64;
constexpr int kMelodyVelocity = 96;

struct Chord {
    double beat;
    int eighths;   // of the broken chord; the last one is held to the chord's end
    double beats;  // the chord's length
    int low, middle, high;
};

struct Tune {
    double beat;
    double beats;
    int note;
};

const Chord kChords[] = {
    {0, 8, 4, 48, 52, 55},   // C: C3 G3 E3 G3
    {4, 8, 4, 45, 48, 52},   // Am: A2 E3 C3 E3
    {8, 8, 4, 41, 45, 48},   // F: F2 C3 A2 C3
    {12, 8, 4, 43, 47, 50},  // G: G2 D3 B2 D3
    {16, 4, 4, 36, 43, 48},  // C: C2 C3 G2 C3, the last held
};

const Tune kMelody[] = {
    {0, 1, 76},    {1, 0.5, 74}, {1.5, 0.5, 72}, {2, 1, 74},     {3, 1, 76},
    {4, 1, 76},    {5, 1, 72},   {6, 2, 69},
    {8, 1, 77},    {9, 0.5, 76}, {9.5, 0.5, 74}, {10, 1, 72},    {11, 1, 69},
    {12, 1, 71},   {13, 1, 74},  {14, 1.5, 79},  {15.5, 0.5, 77},
    {16, 1, 76},   {17, 3, 72},
};

void add(std::vector<Note>& notes, int note, double beat, double beats, int velocity) {
    notes.push_back({note, beat * kSecondsPerBeat, beats * kDetached * kSecondsPerBeat, velocity});
}

}  // namespace

std::vector<NoteEvent> demo_phrase() {
    std::vector<Note> notes;
    for (const Chord& c : kChords) {
        const int figure[4] = {c.low, c.high, c.middle, c.high};
        for (int i = 0; i < c.eighths; ++i) {
            const double beat = c.beat + i * kEighth;
            const double beats = i + 1 < c.eighths ? kEighth : c.beat + c.beats - beat;
            add(notes, figure[i % 4], beat, beats, kAccompanimentVelocity);
        }
    }
    for (const Tune& t : kMelody) add(notes, t.note, t.beat, t.beats, kMelodyVelocity);
    return note_events(notes);
}
