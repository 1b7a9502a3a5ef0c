// The music played when no notes are given: a short tour of the factory sounds, four parts of two
// bars each at 100 beats per minute on C - Am - F - G: pad chords, a bass line, a lead melody and
// an arpeggio, each on its own factory preset.
#pragma once

#include <vector>

#include "note_event.h"

// The tour, with a preset change before each part.
std::vector<NoteEvent> demo_phrase();
// The same notes without the preset changes, for a sound the caller chose.
std::vector<NoteEvent> without_preset_changes(std::vector<NoteEvent> events);
