// Reading typed values: text normalisation, number-and-unit parsing and the search that finds the
// normalised value whose engine text matches what the user typed.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vorna {

// Spaces removed, lower case: how texts are compared.
juce::String normaliseText(const juce::String& text);

struct ParsedText {
    bool parsed = false;
    double value = 0.0;
    juce::String unit;    // after the number, normalised; "hz" and "ms" for scaled units
    bool scaled = false;  // the unit was kHz or seconds and the value was multiplied by 1000
};

// "2k" gives 2000 hz (scaled); "−12 dB" gives -12 "db"; "1,5" gives 1.5.
ParsedText parseValueText(const juce::String& text);

// The normalised value for a typed text. `steps` is the parameter's own step count (0 for a
// continuous one), `engineSteps` the engine's count now (used when steps <= 1), `current` the
// current normalised value and `textOf` the engine's text of a normalised value.
float valueForText(const juce::String& typed, int steps, int engineSteps, float current,
                   const std::function<juce::String(float)>& textOf);

}  // namespace vorna
