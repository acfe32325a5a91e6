#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

// Reading the unit's JSON texts, which arrive from the network and are
// untrusted: nothing here may crash, hang or hand on a value that could
// corrupt a parameter.
namespace DeviceJson
{
// The text's JSON object, or a void var when the text is no JSON object or is
// nested or numbered beyond what the parser handles safely.
juce::var parseObject (const juce::String& text);

// True when the parser can read the text without going deeper than a few
// dozen levels or overflowing its number arithmetic. The unit's own texts
// are three levels deep and hold short numbers, so this refuses only junk.
bool isWithinParserLimits (const juce::String& text);

// The knob readings of a knobs text: entry 0 (the value) and entry 4 (the
// manual-override flag) of each element, in element order.
struct KnobReadings
{
    static constexpr int capacity = 64;

    struct Reading
    {
        float value = 0.0f;
        bool manualOverride = false;
    };

    int count = 0;
    std::array<Reading, capacity> readings;
};

// Reads a knobs text of the unit's own plain form,
//   {"knobs": [[value, n, n, n, flag], ...]}
// (one to 64 elements of five or more plain numbers or booleans, blanks
// between tokens),
// without building JSON objects. Any other text gives nothing; parseObject
// then reads it. Where both read a text, they agree on every reading.
std::optional<KnobReadings> readUnitKnobs (const juce::String& text);

// The readings of a parsed "knobs" member as the unit's data is taken: nothing
// when it is no array or an element is malformed (fewer than five entries, or
// entry 0 or 4 no number); elements before the malformed one are in partial.
std::optional<KnobReadings> knobReadingsOf (const juce::var& knobs, KnobReadings& partial);

// A JSON number or boolean as a finite float (limited to the float range).
std::optional<float> toFloat (const juce::var& value);

// A JSON number as an int, a fraction truncated toward zero, limited to the int range.
std::optional<int> toInt (const juce::var& value);

// A boolean, or a number that counts as true when it is not zero.
std::optional<bool> toFlag (const juce::var& value);
} // namespace DeviceJson
