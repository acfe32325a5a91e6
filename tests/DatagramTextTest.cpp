/*
 * Checks DatagramText::split and DeviceJson::isWithinParserLimits. The split cuts a datagram's
 * text at the first "]]," into a knobs part and a comp part. The limits check refuses text the
 * parser is not to be given.
 */
#include "core/DeviceJson.h"
#include "device/DatagramText.h"

#include <gtest/gtest.h>

namespace
{
struct SplitCase
{
    const char* why;
    std::string datagram;
    const char* knobs; // nullptr: no split
    const char* comp;
};

// Names each parameter by its why in gtest's output.
std::ostream& operator<< (std::ostream& out, const SplitCase& c) { return out << c.why; }

class DatagramSplitTest : public testing::TestWithParam<SplitCase>
{
};
} // namespace

TEST_P (DatagramSplitTest, CutsAtTheFirstDoubleBracketAndComma)
{
    const auto& c = GetParam();
    // The size is passed, so a datagram with a zero byte inside reaches fromBytes whole.
    const auto parts = DatagramText::split (DatagramText::fromBytes (c.datagram.data(), c.datagram.size()));

    if (c.knobs == nullptr)
    {
        EXPECT_FALSE (parts.has_value());
        return;
    }

    ASSERT_TRUE (parts.has_value());
    EXPECT_EQ (parts->knobs, juce::String::fromUTF8 (c.knobs));
    EXPECT_EQ (parts->comp, juce::String::fromUTF8 (c.comp));
}

// The knobs part keeps the text up to "]]" and gains a closing brace. The comp part starts two
// characters past the comma behind a new opening brace, so a missing blank costs the quote.
// fromBytes stops at a zero byte and turns each byte above 127 into one character, written here as
// its UTF-8 bytes.
INSTANTIATE_TEST_SUITE_P (
    Datagrams,
    DatagramSplitTest,
    testing::Values (
        SplitCase { "the unit's form", "{\"knobs\": [[1, 0, 0, 0, 0], [2, 0, 0, 0, 1]], \"comp\": [40, 70]}",
                    "{\"knobs\": [[1, 0, 0, 0, 0], [2, 0, 0, 0, 1]]}", "{\"comp\": [40, 70]}" },
        SplitCase { "no blank after the comma: the quote is lost", "{\"knobs\": [[1]],\"comp\": [4]}", "{\"knobs\": [[1]]}", "{comp\": [4]}" },
        SplitCase { "only the first split counts", "{\"a\": [[1]], \"b\": [[2]], \"c\": 3}", "{\"a\": [[1]]}", "{\"b\": [[2]], \"c\": 3}" },
        SplitCase { "ends right after the split", "[[1]],", "[[1]]}", "{" },
        SplitCase { "ends one after the split", "[[1]], ", "[[1]]}", "{" },
        SplitCase { "nothing before the split", "]], x", "]]}", "{x" },
        SplitCase { "no split at all", "{\"knobs\": [], \"comp\": [1, 2]}", nullptr, nullptr },
        SplitCase { "empty", "", nullptr, nullptr },
        SplitCase { "a zero byte ends the text", std::string ("[[1]]\0, x]], y", 14), nullptr, nullptr },
        SplitCase { "bytes above 127 are one character each", "\xff\xfe]], \xe9", "\xc3\xbf\xc3\xbe]]}", "{\xc3\xa9" }));

// Numbers may have up to 12 digits and a nine-digit exponent, but not 13 digits or a ten-digit
// exponent. A minus must be followed by a digit, and digits inside strings do not count. 64 nested
// brackets pass and 65 opening ones do not.
TEST (DeviceJsonLimits, RefuseOnlyWhatTheParserCannotTakeSafely)
{
    const std::pair<juce::String, bool> cases[] = {
        { "{\"knobs\": [[120, 0, 0, 0, false]]}", true },
        { "{\"v\": 123456789012}", true },
        { "{\"v\": 1234567890123}", false },
        { "{\"v\": -123456789012}", true },
        { "{\"v\": 0.30000000000000004123456789}", true },
        { "{\"v\": 1e308}", true },
        { "{\"v\": 1E-999999999}", true },
        { "{\"v\": 1e+9999999999}", false },
        { "{\"v\": \"12345678901234567890 [[[[ \\\" -\"}", true },
        { "{\"v\": -}", false },
        { "{\"v\": - 1}", false },
        { "{\"v\": -.5}", false },
        { juce::String::repeatedString ("[", 64) + juce::String::repeatedString ("]", 64), true },
        { juce::String::repeatedString ("[", 65), false },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (DeviceJson::isWithinParserLimits (text), expected) << text;
}
