/*
 * Checks DeviceJson::readUnitKnobs, a quick reader for the plain "knobs" form, against the general
 * path of parseObject followed by knobReadingsOf. Where the quick reader gives readings, they must
 * match the general ones exactly, value and override flag alike. Every text outside the plain form
 * must give no result. unitsKnobs builds the test texts from count copies of one five-element
 * reading.
 */
#include "core/DeviceJson.h"

#include <gtest/gtest.h>

namespace
{
// For example, unitsKnobs ("[1,0,0,0,1]", 1) gives {"knobs": [[1,0,0,0,1]]}. The default count is
// 23.
juce::String unitsKnobs (const juce::String& element, int count = 23)
{
    juce::StringArray elements;

    for (int i = 0; i < count; ++i)
        elements.add (element);

    return "{\"knobs\": [" + elements.joinIntoString (", ") + "]}";
}

// The readings as the general parser gives them, or nothing.
std::optional<DeviceJson::KnobReadings> generalReadings (const juce::String& text)
{
    // Returns nothing only when the text is not an object or has no "knobs" key. Otherwise it
    // returns whatever knobReadingsOf gives.
    const auto parsed = DeviceJson::parseObject (text);
    DeviceJson::KnobReadings partial;

    if (auto* object = parsed.getDynamicObject(); object != nullptr && object->hasProperty ("knobs"))
        return DeviceJson::knobReadingsOf (object->getProperty ("knobs"), partial);

    return std::nullopt;
}
} // namespace

TEST (DeviceJson, TheUnitsPlainKnobsTextIsReadAsTheGeneralParserReadsIt)
{
    const juce::String texts[] = {
        unitsKnobs ("[120, 0, 0, 0, 0]"),
        unitsKnobs ("[100.257, 0, 0, 0, 1]"),
        unitsKnobs ("[0.1, 3, 4, 5, 2, 9, 9]"),
        unitsKnobs ("[007, 0, 0, 0, 0.5]"),
        unitsKnobs ("[999999999999, 0, 0, 0, 0]"),
        unitsKnobs ("[123456789012.123456789, 0, 0, 0, 0]"),
        unitsKnobs ("[3.4028236e38, 0, 0, 0, 0]"),
        unitsKnobs ("[true, 0, 0, 0, false]"),
        unitsKnobs ("[1,0,0,0,1]", 1),
        unitsKnobs ("[1, 0, 0, 0, 1]", 64),
        "  {  \"knobs\" :[[ 1 , 2 , 3 , 4 , 5 ]]  }  ",
    };

    for (auto& text : texts)
    {
        SCOPED_TRACE (text.substring (0, 80).toStdString());
        const auto fast = DeviceJson::readUnitKnobs (text);
        const auto general = generalReadings (text);

        ASSERT_TRUE (general.has_value());

        // The quick reader may decline. Among these texts, only the one with an e38 exponent is
        // allowed to.
        if (! fast.has_value())
        {
            EXPECT_TRUE (text.contains ("e38")) << "only the exponent form is left to the general parser here";
            continue;
        }

        ASSERT_EQ (fast->count, general->count);

        for (int i = 0; i < fast->count; ++i)
        {
            // exactlyEqual allows no tolerance, so the two parsers must round each number
            // identically.
            EXPECT_TRUE (juce::exactlyEqual (fast->readings[(size_t) i].value, general->readings[(size_t) i].value)) << i;
            EXPECT_EQ (fast->readings[(size_t) i].manualOverride, general->readings[(size_t) i].manualOverride) << i;
        }
    }
}

TEST (DeviceJson, AnythingButThePlainFormIsLeftToTheGeneralParser)
{
    // Each text breaks the plain form in one way, including a minus sign, an exponent, a trailing
    // dot, four elements, a tab, 65 readings where 64 are accepted, and 13 integer digits where 12
    // are accepted.
    const juce::String texts[] = {
        "",
        "{\"knobs\": []}",
        unitsKnobs ("[-1, 0, 0, 0, 0]"),
        unitsKnobs ("[1e2, 0, 0, 0, 0]"),
        unitsKnobs ("[1., 0, 0, 0, 0]"),
        unitsKnobs ("[1, 0, 0, 0]"),
        unitsKnobs ("[1, \"x\", 0, 0, 0]"),
        unitsKnobs ("[1, null, 0, 0, 0]"),
        unitsKnobs ("[1,\t0, 0, 0, 0]"),
        unitsKnobs ("[1, 0, 0, 0, 0]", 65),
        unitsKnobs ("[1234567890123, 0, 0, 0, 0]"),
        unitsKnobs ("[1, 0, 0, 0, 0]") + "x",
        "{\"knobs\": [[1, 0, 0, 0, 0]], \"comp\": [1, 2]}",
        "{\"comp\": [1, 2]}",
        "{\"knobs\": [[1, 0, 0, 0, 0]]",
        "{\"knobs\": [[1, 0, 0, 0, 0],]}",
        "{\"Knobs\": [[1, 0, 0, 0, 0]]}",
    };

    for (auto& text : texts)
        EXPECT_FALSE (DeviceJson::readUnitKnobs (text).has_value()) << text.substring (0, 80);
}
