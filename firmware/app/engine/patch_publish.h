// Handing the edited patch to the synthesizer, and forgetting held keys when the sound is new.
#pragma once

// The current patch generation counts as handed over (the engine's start).
void take_generation_as_published();
// Hands the edited patch to the synthesizer; a changed generation makes it a whole new sound.
void publish_patch();
