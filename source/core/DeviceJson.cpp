/*
 * Checks and reads the unit's JSON. Text meant for the framework's JSON parser is first scanned by
 * isWithinParserLimits, and parseObject keeps only results that are objects; the to* converters
 * turn parsed values into clamped numbers and flags. The plain knobs text is read by its own
 * strict cursor, without the general parser. knobReadingsOf takes the same readings from an
 * already-parsed array.
 */
#include "DeviceJson.h"

#include <cmath>
#include <limits>

namespace DeviceJson
{
namespace
{
    // The 65th open bracket outside quotes fails the scan.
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

        // Quoted text, in single or double quotes with backslash escapes, is skipped, so brackets,
        // signs and digits inside strings are not counted.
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
            // Stray closers never take the depth below zero.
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
            // The first digit of a run sets its limit: "1.5e+1234567890" passes "1" (limit 12) and
            // "5" (a fraction, no limit), but fails on the exponent, whose ten digits exceed 9.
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
            // Any non-digit, including every character inside quotes, ends the current run.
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

    // A text that fails the limits, fails to parse or is not an object (an array or a bare number,
    // say) gives a void var.
    if (juce::JSON::parse (text, result).failed() || ! result.isObject())
        return {};

    return result;
}

std::optional<float> toFloat (const juce::var& value)
{
    // Booleans are accepted as 1 and 0, and strings are rejected.
    if (! isNumber (value) && ! value.isBool())
        return std::nullopt;

    const auto number = (double) value;

    if (std::isnan (number))
        return std::nullopt;

    constexpr auto largest = (double) std::numeric_limits<float>::max();
    // Infinities and out-of-range values are clamped, e.g. 1e40 becomes the largest float.
    return (float) juce::jlimit (-largest, largest, number);
}

std::optional<int> toInt (const juce::var& value)
{
    // Unlike toFloat, booleans are rejected here.
    if (! isNumber (value))
        return std::nullopt;

    if (value.isInt())
        return (int) value;

    // Values are truncated toward zero and then clamped: -2.7 gives -2, and 5e9 gives the largest
    // int.
    const auto number = std::trunc ((double) value);

    if (std::isnan (number))
        return std::nullopt;

    return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), number);
}

std::optional<bool> toFlag (const juce::var& value)
{
    if (value.isBool())
        return (bool) value;

    // Any nonzero number counts as set, 0.5 included.
    if (isNumber (value))
        return (double) value != 0.0;

    return std::nullopt;
}

//==============================================================================
namespace
{
    // A cursor over the unit's plain knobs text; every step either matches
    // exactly what the unit sends or gives up.
    struct PlainKnobsReader
    {
        juce::CharPointer_UTF8 p;

        void skipBlanks()
        {
            // Only spaces are skipped, so text with tabs or line breaks is rejected.
            while (*p == ' ')
                ++p;
        }

        bool take (char c)
        {
            skipBlanks();

            if (*p != (juce::juce_wchar) c)
                return false;

            ++p;
            return true;
        }

        bool takeWord (const char* word)
        {
            skipBlanks();

            // At the end of the text *p is 0, which matches no character of the word, so the loop
            // stops there.
            for (; *word != 0; ++word, ++p)
                if (*p != (juce::juce_wchar) *word)
                    return false;

            return true;
        }

        // A number without sign or exponent, read as the framework's parser
        // reads it: the integer part in 64 bits, a fraction by its double reader.
        std::optional<double> number()
        {
            skipBlanks();

            // Booleans count as 1 and 0, as the readers below take them.
            if (*p == 't' || *p == 'f')
            {
                const bool isTrue = *p == 't';
                return takeWord (isTrue ? "true" : "false") ? std::optional<double> (isTrue ? 1.0 : 0.0) : std::nullopt;
            }

            const auto start = p;
            juce::int64 integer = 0;
            int digits = 0;

            while (isDigit (*p))
            {
                // The same 12-digit limit as the scan, so nothing read here could fail that scan.
                if (++digits > maxIntegerDigits)
                    return std::nullopt;

                integer = integer * 10 + (*p - '0');
                ++p;
            }

            if (digits == 0)
                return std::nullopt;

            if (*p != '.')
                return *p == 'e' || *p == 'E' ? std::nullopt : std::optional<double> ((double) integer);

            ++p;

            // "1." without fraction digits is rejected.
            if (! isDigit (*p))
                return std::nullopt;

            while (isDigit (*p))
                ++p;

            if (*p == 'e' || *p == 'E')
                return std::nullopt;

            // A fraction is read again from its first digit by the framework's reader, and the
            // integer gathered above is then not used.
            auto from = start;
            return juce::CharacterFunctions::readDoubleValue (from);
        }
    };

    KnobReadings::Reading readingOf (double value, double flag)
    {
        constexpr auto largest = (double) std::numeric_limits<float>::max();
        return { (float) juce::jlimit (-largest, largest, value), flag != 0.0 };
    }
} // namespace

std::optional<KnobReadings> readUnitKnobs (const juce::String& text)
{
    PlainKnobsReader reader { text.getCharPointer() };
    KnobReadings result;

    // The text must open with exactly {"knobs":[, with spaces allowed between the tokens; an empty
    // array fails at the first inner '['.
    if (! reader.take ('{') || ! reader.takeWord ("\"knobs\"") || ! reader.take (':') || ! reader.take ('['))
        return std::nullopt;

    do
    {
        // More elements than capacity reject the whole text, whereas knobReadingsOf skips the
        // extra ones.
        if (result.count == KnobReadings::capacity || ! reader.take ('['))
            return std::nullopt;

        double entries[5] = {};
        int count = 0;

        do
        {
            const auto entry = reader.number();

            if (! entry.has_value())
                return std::nullopt;

            // Entries after the fifth are still read and checked, but then dropped.
            if (count < 5)
                entries[count] = *entry;

            ++count;
        } while (reader.take (','));

        if (count < 5 || ! reader.take (']'))
            return std::nullopt;

        // Only entries 0 and 4 are kept; e.g. [7,2,3,4,0] gives the value 7 with the flag off.
        result.readings[(size_t) result.count++] = readingOf (entries[0], entries[4]);
    } while (reader.take (','));

    if (! reader.take (']') || ! reader.take ('}'))
        return std::nullopt;

    reader.skipBlanks();
    // Only trailing spaces may follow the closing brace.
    return reader.p.isEmpty() ? std::optional<KnobReadings> (result) : std::nullopt;
}

std::optional<KnobReadings> knobReadingsOf (const juce::var& knobs, KnobReadings& partial)
{
    // On failure, partial keeps the readings of the elements before the failing one.
    partial.count = 0;
    const auto* elements = knobs.getArray();

    if (elements == nullptr)
        return std::nullopt;

    for (const auto& element : *elements)
    {
        // Entries 0 and 4 are read, so an element needs five; nothing past its end is read.
        const auto* entries = element.getArray();

        if (entries == nullptr || entries->size() < 5)
            return std::nullopt;

        const auto value = toFloat (entries->getReference (0));
        const auto manualOverride = toFlag (entries->getReference (4));

        if (! value.has_value() || ! manualOverride.has_value())
            return std::nullopt;

        // Extra elements are still checked, so a malformed one still fails the whole array.
        if (partial.count == KnobReadings::capacity)
            continue; // beyond the unit's knobs: checked, never applied

        partial.readings[(size_t) partial.count++] = { *value, *manualOverride };
    }

    // An empty array gives count 0.
    return partial;
}
} // namespace DeviceJson
