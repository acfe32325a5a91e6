#include "DeviceJson.h"

#include <cmath>
#include <limits>

namespace DeviceJson
{
namespace
{
    constexpr int maxNesting = 64;

    // The parser gathers the digits of a number's integer part in a 64-bit
    // integer and an exponent in an int, both without overflow checks.
    constexpr int maxIntegerDigits = 12;
    constexpr int maxExponentDigits = 9;

    bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }
    bool isExponentMark (juce::juce_wchar c) { return c == 'e' || c == 'E'; }
    bool isNumber (const juce::var& value) { return value.isInt() || value.isInt64() || value.isDouble(); }
} // namespace

bool isWithinParserLimits (const juce::String& text)
{
    int depth = 0;
    int digitRun = 0;
    int digitLimit = maxIntegerDigits;
    juce::juce_wchar quote = 0;
    bool escaped = false;
    juce::juce_wchar previous = 0, beforePrevious = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (quote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maxNesting)
                return false;
        }
        else if (c == ']' || c == '}')
        {
            depth = juce::jmax (0, depth - 1);
        }
        else if (c == '-' && ! isExponentMark (previous) && ! isDigit (*p))
        {
            // The parser takes whatever follows a minus sign as a digit, the end
            // of the text included, and then reads on past that end.
            return false;
        }

        if (quote == 0 && isDigit (c))
        {
            if (digitRun++ == 0)
            {
                const bool exponent = isExponentMark (previous)
                                      || ((previous == '+' || previous == '-') && isExponentMark (beforePrevious));
                const bool fraction = previous == '.' && isDigit (beforePrevious);
                digitLimit = exponent ? maxExponentDigits : (fraction ? std::numeric_limits<int>::max() : maxIntegerDigits);
            }

            if (digitRun > digitLimit)
                return false;
        }
        else
        {
            digitRun = 0;
        }

        beforePrevious = previous;
        previous = c;
    }

    return true;
}

juce::var parseObject (const juce::String& text)
{
    if (! isWithinParserLimits (text))
        return {};

    juce::var result;

    if (juce::JSON::parse (text, result).failed() || ! result.isObject())
        return {};

    return result;
}

std::optional<float> toFloat (const juce::var& value)
{
    if (! isNumber (value) && ! value.isBool())
        return std::nullopt;

    const auto number = (double) value;

    if (std::isnan (number))
        return std::nullopt;

    constexpr auto largest = (double) std::numeric_limits<float>::max();
    return (float) juce::jlimit (-largest, largest, number);
}

std::optional<int> toInt (const juce::var& value)
{
    if (! isNumber (value))
        return std::nullopt;

    if (value.isInt())
        return (int) value;

    const auto number = std::trunc ((double) value);

    if (std::isnan (number))
        return std::nullopt;

    return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), number);
}

std::optional<bool> toFlag (const juce::var& value)
{
    if (value.isBool())
        return (bool) value;

    if (isNumber (value))
        return (double) value != 0.0;

    return std::nullopt;
}
} // namespace DeviceJson
