// Key bookkeeping between the played keys and the synthesizer's notes: the synthesizer hears a
// note-on for every key and a note-off only when the last key sounding that note is released.
#pragma once

#include <stdint.h>

void note_input_forget();
void note_input_on(int32_t key, int32_t velocity);
void note_input_off(int32_t key);
