// The phrase played when no notes are given: four bars of chords under a melody, and a closing chord.
#pragma once

#include <vector>

#include "note_event.h"

std::vector<NoteEvent> demo_phrase();
