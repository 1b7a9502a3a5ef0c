// Host parameter values, steps and texts.
#include "Parameter.h"

#include <cmath>

#include "Processor.h"
#include "ValueText.h"

namespace vorna {

namespace {

// Keeps one engine parameter as a normalised value for the host: what is stored is first clamped
// to 0..1, and texts are made by the owning Processor. A step count below 2 means no fixed steps,
// so reading a typed text asks the engine for its count at that moment.
float clamp01(float x) { return x >= 0.0f ? (x <= 1.0f ? x : 1.0f) : 0.0f; }  // NaN gives 0

}  // namespace

int knobOf(float normalised) {
    // The product is formed in double, so 0.5 gives exactly 32767.5 and rounds up to 32768.
    const double knob = std::round(double(clamp01(normalised)) * 65535.0);
    return int(knob);
}

Parameter::Parameter(Processor& p, int number, const juce::String& hostName, float defaultNormalised, int stepCount)
    : juce::AudioProcessorParameterWithID(juce::ParameterID("p" + juce::String(number), 1), hostName,
                                          juce::AudioProcessorParameterWithIDAttributes()),
      owner(p),
      engineNumber(number),
      defaultValue(clamp01(defaultNormalised)),
      steps(stepCount),
      value(clamp01(defaultNormalised)) {}

void Parameter::setValue(float x) { value.store(clamp01(x)); }

int Parameter::getNumSteps() const {
    return steps >= 2 ? steps : juce::AudioProcessor::getDefaultNumParameterSteps();
}

juce::String Parameter::getText(float normalised, int maximumLength) const {
    // A negative maximum counts as 0 and gives an empty text.
    return owner.textOfValue(engineNumber, normalised).substring(0, juce::jmax(0, maximumLength));
}

float Parameter::getValueForText(const juce::String& text) const {
    const int engineSteps = steps <= 1 ? owner.engineStepsNow(engineNumber) : steps;
    return valueForText(text, steps, engineSteps, getValue(),
                        [this](float x) { return owner.textOfValue(engineNumber, x); });
}

}  // namespace vorna
