// One host parameter: an automatable engine parameter seen as a normalised value 0..1, with the
// engine's own texts both ways.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace vorna {

class Processor;

// Knob value 0..65535 of a normalised value: rounded half away from zero and clamped.
int knobOf(float normalised);

class Parameter : public juce::AudioProcessorParameterWithID {
public:
    Parameter(Processor& owner, int number, const juce::String& hostName, float defaultValue, int steps);

    float getValue() const override { return value.load(); }
    void setValue(float x) override;
    float getDefaultValue() const override { return defaultValue; }
    juce::String getLabel() const override { return {}; }
    int getNumSteps() const override;
    bool isDiscrete() const override { return steps > 1; }
    bool isBoolean() const override { return false; }
    juce::String getText(float normalised, int maximumLength) const override;
    float getValueForText(const juce::String& text) const override;

    int number() const { return engineNumber; }
    int stepCount() const { return steps; }

private:
    Processor& owner;
    const int engineNumber;
    const float defaultValue;
    const int steps;
    std::atomic<float> value;
};

}  // namespace vorna
