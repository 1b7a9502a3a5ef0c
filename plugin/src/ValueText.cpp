// Typed text to normalised value: exact text match on a grid of samples, else the typed number is
// bracketed by two samples and refined by bisection on the engine's own texts.
#include "ValueText.h"

#include <cmath>
#include <vector>

namespace vorna {

namespace {

// Turns typed text into a normalised value by asking the engine for its own texts, with no
// knowledge of how a parameter is scaled. valueForText samples textOf across 0 to 1 and answers at
// once on an equal text. Otherwise parseValueText reads number and unit from the typed text and
// the samples alike, and the first pair of neighbours that encloses the number decides. Text
// without a number keeps the current value; a number outside the pairs gives the nearest sample.
constexpr int kContinuousSamples = 33;
constexpr int kMaxGridSamples = 257;
constexpr int kBisections = 24;

struct Sample {
    float x;
    ParsedText text;
};

bool unitMatches(const ParsedText& t, const juce::String& unit) { return unit.isEmpty() || t.unit == unit; }

double roundHalfAway(double v) { return std::round(v); }

}  // namespace

juce::String normaliseText(const juce::String& text) { return text.removeCharacters(" ").toLowerCase(); }

ParsedText parseValueText(const juce::String& text) {
    juce::String s = text.replaceCharacter(juce::juce_wchar(0x2212), '-')
                         .replaceCharacter(',', '.')
                         .removeCharacters(" ")
                         .toLowerCase();
    int end = 0;
    bool digit = false;
    // Takes the longest run of number characters. A run without a digit is no number, so "-inf dB"
    // stops after the minus and stays unparsed.
    while (end < s.length() && juce::String("+-.0123456789").containsChar(s[end])) {
        digit = digit || juce::CharacterFunctions::isDigit(s[end]);
        ++end;
    }
    ParsedText result;
    if (!digit) return result;
    result.parsed = true;
    result.value = s.substring(0, end).getDoubleValue();
    result.unit = s.substring(end);
    if (result.unit == "k" || result.unit == "khz") {
        result.unit = "hz";
        result.scaled = true;
        result.value *= 1000.0;
    } else if (result.unit == "s" || result.unit == "sec") {
        result.unit = "ms";
        result.scaled = true;
        result.value *= 1000.0;
    }
    return result;
}

float valueForText(const juce::String& typed, int steps, int engineSteps, float current,
                   const std::function<juce::String(float)>& textOf) {
    const juce::String target = normaliseText(typed);
    const int s = steps <= 1 ? engineSteps : steps;
    // With 2 to 257 steps each step is sampled, so there is nothing between samples to refine; any
    // other count falls back to 33 even samples and bisection.
    const bool grid = s >= 2 && s <= kMaxGridSamples;
    const int k = grid ? s : kContinuousSamples;

    std::vector<Sample> samples;
    samples.reserve(size_t(k));
    for (int e = 0; e < k; ++e) {
        const float x = float(e) / float(k - 1);
        const juce::String t = textOf(x);
        // Compared before any parsing, so labels without a number work too; among equal texts the
        // lowest x wins.
        if (normaliseText(t) == target) return x;
        samples.push_back({x, parseValueText(t)});
    }

    const ParsedText typedValue = parseValueText(typed);
    if (!typedValue.parsed) return current;

    juce::String unit = typedValue.unit;
    std::vector<double> candidates{typedValue.value};
    if (unit.isEmpty()) {
        const ParsedText now = parseValueText(textOf(current));
        unit = now.parsed ? now.unit : juce::String();
        if (unit == "hz" || unit == "ms") {
            const double v = typedValue.value;
            // A bare number may be meant in either scale. While the current text reads in kHz, "2"
            // is tried as 2000 Hz and then as 2 Hz; while it reads in Hz, the other way round.
            candidates = now.scaled ? std::vector<double>{v * 1000.0, v} : std::vector<double>{v, v * 1000.0};
        }
    }

    for (const double j : candidates) {
        for (size_t i = 0; i + 1 < samples.size(); ++i) {
            Sample lower = samples[i], upper = samples[i + 1];
            if (!lower.text.parsed || !upper.text.parsed) continue;
            if (!unitMatches(lower.text, unit) || !unitMatches(upper.text, unit)) continue;
            const double a = lower.text.value, b = upper.text.value;
            if (!((a <= j && j <= b) || (b <= j && j <= a))) continue;

            if (!grid) {
                const double tolerance = std::max(std::abs(j), 1.0) * 1e-9;
                for (int n = 0; n < kBisections; ++n) {
                    if (std::abs(lower.text.value - j) <= tolerance || std::abs(upper.text.value - j) <= tolerance) break;
                    const float mid = (lower.x + upper.x) * 0.5f;
                    const ParsedText m = parseValueText(textOf(mid));
                    if (!m.parsed || !unitMatches(m, unit)) break;
                    // Keeps j enclosed whichever way the values run: with 200 falling to 100, j =
                    // 150 and a midpoint of 170, both comparisons are false and the midpoint
                    // becomes the lower end.
                    if ((j > m.value) != (lower.text.value < j))
                        upper = {mid, m};
                    else
                        lower = {mid, m};
                }
            }
            float x = std::abs(upper.text.value - j) < std::abs(lower.text.value - j) ? upper.x : lower.x;
            // Reached only with more than 257 steps of the parameter's own: the result snaps to
            // the nearest one, so with 301 steps 0.5017 becomes 151/300.
            if (!grid && steps > 1) x = float(roundHalfAway(double(x) * double(steps - 1)) / double(steps - 1));
            return x;
        }
    }

    const double first = candidates.front();
    const Sample* nearest = nullptr;
    for (const Sample& sample : samples) {
        if (!sample.text.parsed || !unitMatches(sample.text, unit)) continue;
        if (nearest == nullptr || std::abs(sample.text.value - first) < std::abs(nearest->text.value - first))
            nearest = &sample;
    }
    return nearest != nullptr ? nearest->x : current;
}

}  // namespace vorna
