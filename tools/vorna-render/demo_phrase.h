// The phrase played when no notes are given: four bars of broken chords under a melody, and a
// closing bar.
#pragma once

#include <vector>

#include "note_event.h"

std::vector<NoteEvent> demo_phrase();
