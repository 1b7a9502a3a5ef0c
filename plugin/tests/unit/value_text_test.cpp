// Typed texts to values: parsing, units, exact choices and the search on the engine's texts.
#include <gtest/gtest.h>

#include <cmath>

#include "ValueText.h"

namespace vorna {
namespace {

// A cutoff from 20 Hz to 20 kHz, exponential, written like the engine writes it.
juce::String cutoffText(float x) {
    const double hz = 20.0 * std::pow(1000.0, double(x));
    return hz < 1000.0 ? juce::String(juce::roundToInt(hz)) + " HZ" : juce::String(hz / 1000.0, 2) + " KHZ";
}

double cutoffHz(float x) { return 20.0 * std::pow(1000.0, double(x)); }

TEST(ParseValueText, NumbersUnitsAndScaling) {
    const struct { const char* text; bool parsed; double value; const char* unit; bool scaled; } cases[] = {
        {"440", true, 440.0, "", false},        {"440 Hz", true, 440.0, "hz", false},
        {"2k", true, 2000.0, "hz", true},       {"1.5 kHz", true, 1500.0, "hz", true},
        {"1,5", true, 1.5, "", false},          {"0.3 s", true, 300.0, "ms", true},
        {"250 sec", true, 250000.0, "ms", true}, {"-12 dB", true, -12.0, "db", false},
        {"SYNC WIN", false, 0.0, "", false},    {"+.", false, 0.0, "", false},
        {"  7 %", true, 7.0, "%", false},
    };
    for (const auto& c : cases) {
        const ParsedText t = parseValueText(c.text);
        EXPECT_EQ(t.parsed, c.parsed) << c.text;
        if (!c.parsed) continue;
        EXPECT_DOUBLE_EQ(t.value, c.value) << c.text;
        EXPECT_EQ(t.unit, juce::String(c.unit)) << c.text;
        EXPECT_EQ(t.scaled, c.scaled) << c.text;
    }
    // The Unicode minus sign reads like the hyphen.
    const ParsedText minus = parseValueText(juce::String::fromUTF8("\xe2\x88\x92" "12 dB"));
    EXPECT_TRUE(minus.parsed);
    EXPECT_DOUBLE_EQ(minus.value, -12.0);
}

TEST(ValueForText, ExactTextOfAStepSelectsItInAnyCaseAndSpacing) {
    const char* const waves[] = {"SAW", "SQUARE", "SYNC WIN", "NOISE", "SINE"};
    auto text = [&](float x) { return juce::String(waves[juce::roundToInt(x * 4.0f)]); };
    EXPECT_FLOAT_EQ(valueForText("sync win", 5, 5, 0.0f, text), 0.5f);
    EXPECT_FLOAT_EQ(valueForText("syncwin", 5, 5, 0.0f, text), 0.5f);
    EXPECT_FLOAT_EQ(valueForText("Sine", 5, 5, 0.0f, text), 1.0f);
    EXPECT_FLOAT_EQ(valueForText("triangle", 5, 5, 0.25f, text), 0.25f) << "no match keeps the value";
}

TEST(ValueForText, AContinuousCutoffFindsTheTypedFrequency) {
    // 440 with no unit while the current text is in kHz: 440 kHz is out of range, so 440 Hz.
    const float current = 0.8f;  // about 5 kHz
    float x = valueForText("440", 0, 0, current, cutoffText);
    EXPECT_NEAR(cutoffHz(x), 440.0, 1.0);
    x = valueForText("440 hz", 0, 0, current, cutoffText);
    EXPECT_NEAR(cutoffHz(x), 440.0, 1.0);
    x = valueForText("2k", 0, 0, 0.1f, cutoffText);
    EXPECT_NEAR(cutoffHz(x), 2000.0, 10.0);
    // 2 with no unit while the text is in kHz: 2 kHz first.
    x = valueForText("2", 0, 0, current, cutoffText);
    EXPECT_NEAR(cutoffHz(x), 2000.0, 10.0);
}

TEST(ValueForText, OutsideTheRangeGivesTheNearestEnd) {
    EXPECT_FLOAT_EQ(valueForText("50 kHz", 0, 0, 0.5f, cutoffText), 1.0f);
    EXPECT_FLOAT_EQ(valueForText("1 Hz", 0, 0, 0.5f, cutoffText), 0.0f);
    EXPECT_FLOAT_EQ(valueForText("12 dB", 0, 0, 0.5f, cutoffText), 0.5f) << "no sample has the unit";
    EXPECT_FLOAT_EQ(valueForText("loud", 0, 0, 0.5f, cutoffText), 0.5f);
}

TEST(ValueForText, AStepGridSnapsToItsSteps) {
    // 11 steps of a percentage shown as 0 %, 10 %, ... 100 %.
    auto text = [](float x) { return juce::String(juce::roundToInt(x * 100.0f)) + " %"; };
    EXPECT_NEAR(valueForText("43 %", 11, 11, 0.0f, text), 0.4f, 1e-6);
    EXPECT_NEAR(valueForText("47", 11, 11, 0.0f, text), 0.5f, 1e-6);
}

TEST(ValueForText, ContinuousSamplesSitAtMultiplesOfAThirtySecond) {
    std::vector<float> asked;
    auto text = [&](float x) {
        asked.push_back(x);
        return juce::String("X");
    };
    valueForText("nothing", 0, 0, 0.0f, text);
    ASSERT_GE(asked.size(), 33u);
    for (int e = 0; e < 33; ++e) EXPECT_FLOAT_EQ(asked[size_t(e)], float(e) / 32.0f);
}

}  // namespace
}  // namespace vorna
