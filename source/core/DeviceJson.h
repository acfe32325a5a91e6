#pragma once

#include <juce_core/juce_core.h>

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

// A JSON number or boolean as a finite float (limited to the float range).
std::optional<float> toFloat (const juce::var& value);

// A JSON number as an int, a fraction truncated toward zero, limited to the int range.
std::optional<int> toInt (const juce::var& value);

// A boolean, or a number that counts as true when it is not zero.
std::optional<bool> toFlag (const juce::var& value);
} // namespace DeviceJson
