/*
 * Tests feed the unit's JSON texts straight into PluginProcessor::processDeviceJson, giving the
 * unit's address as the sender. They then check the apvts parameter values, the MANUAL_OVERRIDE
 * child of each parameter's tree, PLUGIN_INIT and the COMP needles. SetUp names the unit in the
 * tree and listens to every parameter with an id, so tests can count notifications. Knobs texts
 * are built from 23 elements of five entries each: the first is the value and the last is the
 * override flag. Later tests cover how a change made on our side holds back the unit's older
 * reports, including races with a host's thread.
 */
#include "core/KnobChangeGuard.h"
#include "core/PluginProcessor.h"
#include "device/StateIdentifiers.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <thread>
#include <vector>

using namespace StateIdentifiers;

namespace
{
// The address every apply passes as the sender, and the one SetUp writes as DEVICE_IP. Texts from
// other addresses are expected to change nothing.
const juce::String unitAddress = "127.0.0.2";

// The value and the flag are pasted in as raw JSON text, so tests can also give numbers, null,
// strings or malformed entries.
juce::String element (const juce::String& value, const juce::String& manualOverride = "false")
{
    return "[" + value + ", 0, 0, 0, " + manualOverride + "]";
}

// A knobs text of 23 elements, all 0 and not overridden, except those given.
juce::String knobsWith (const std::map<int, juce::String>& elements)
{
    // For {{0, element("120")}} the result starts "{\"knobs\": [[120, 0, 0, 0, false], [0, 0, 0,
    // 0, false], ..." and has 23 elements. Ids outside 0 to 22 in the map are never looked up.
    juce::StringArray all;

    for (int id = 0; id < 23; ++id)
        all.add (elements.count (id) != 0 ? elements.at (id) : element ("0"));

    return "{\"knobs\": [" + all.joinIntoString (", ") + "]}";
}

class UnitDataTest : public testing::Test,
                     private juce::AudioProcessorValueTreeState::Listener
{
protected:
    // Declared before the processor, so it is built first and destroyed last.
    TestSupport::TemporaryHome home;
    VRN::PluginProcessor processor;
    juce::ValueTree& tree = processor.apvts.state;
    // Counts parameterChanged calls by parameter id. ValueEqualToTheCurrentOneChangesNothing
    // compares it before and after a text.
    std::map<juce::String, int> notifications;

    void SetUp() override
    {
        // If DEVICE_IP did not match unitAddress, apply's texts would count as coming from another
        // address and would be ignored.
        tree.setProperty (DEVICE_IP, unitAddress, nullptr);

        // Parameters without an id cannot be listened to by id, so the dynamic_cast skips them.
        for (auto* parameter : processor.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
                processor.apvts.addParameterListener (withId->paramID, this);
    }

    void TearDown() override
    {
        for (auto* parameter : processor.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
                processor.apvts.removeParameterListener (withId->paramID, this);
    }

    void parameterChanged (const juce::String& id, float) override { ++notifications[id]; }

    void apply (const juce::String& text) { processor.processDeviceJson (text, unitAddress); }

    // Reads the plain value on the parameter's own scale, not the normalised one.
    float valueOf (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }

    // A change of ours, as the editor, automation or a preset makes it.
    void setPlain (const juce::String& id, float plain)
    {
        auto* parameter = processor.apvts.getParameter (id);
        // This goes through the path a host or editor change takes. The tests expect such a change
        // to hold back the unit's older reports for a while.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    juce::var overrideFlagOf (const juce::String& id)
    {
        // Follows the parameter's tree to its MANUAL_OVERRIDE child. If either tree is missing,
        // the result is an empty var.
        return tree.getChildWithProperty ("id", id).getChildWithName (MANUAL_OVERRIDE)[MANUAL_OVERRIDE];
    }

    // True at construction, as FirstCompleteKnobsArrayClearsPluginInit asserts, and cleared by the
    // first complete knobs array.
    bool pluginInit() const { return tree[PLUGIN_INIT]; }
};
} // namespace

TEST_F (UnitDataTest, KnobsTableSetsEachParameterOnItsOwnScale)
{
    struct Case
    {
        int id;
        const char* reported;
        float expected;
        const char* why;
    };

    // Each case sets one knob and leaves the rest at 0. Mode's "15" lies in 12 to 22, so 15 - 12 =
    // 3. "11" and "23" lie outside that range and are clamped to 10. Meter Image's "21" becomes 21
    // - 1 = 20.
    const Case cases[] = {
        { 0, "120", 120.0f, "Attack as reported" },
        { 12, "100.257", 100.26f, "a float knob snaps to 0.01" },
        { 8, "300", 255.0f, "beyond the range: the upper end" },
        { 3, "-5", 0.0f, "below the range: the lower end" },
        { 10, "7.5", 7.5f, "Mode within its 0 to 10" },
        { 10, "15", 3.0f, "Mode echoed with dual mono's 12 added is taken as the knob's 3" },
        { 10, "12", 0.0f, "Mode echoed at the lowest dual mono position" },
        { 10, "22", 10.0f, "Mode echoed at the highest dual mono position" },
        { 10, "11", 10.0f, "Mode between the two ranges is clamped, not reduced" },
        { 10, "23", 10.0f, "Mode beyond the dual mono range is clamped" },
        { 6, "1", 0.0f, "Meter Image counts from 1 at the unit" },
        { 6, "21", 20.0f, "the last Meter Image" },
        { 7, "9", 9.0f, "Display Brightness as reported" },
        { 7, "99", 15.0f, "Display Brightness limited" },
        { 7, "3.6", 4.0f, "Display Brightness to the nearest step" },
        { 14, "1", 1.0f, "Bypass as a normalised value" },
        { 5, "1", 1.0f, "Autogain as a normalised value" },
        { 22, "1", 1.0f, "Dual Mono as a normalised value" },
        { 5, "255", 1.0f, "a switch never leaves 0 to 1" },
        { 14, "-3", 0.0f, "a switch never leaves 0 to 1" },
        { 0, "1e300", 255.0f, "a number beyond a float's range" },
        { 0, "true", 1.0f, "a boolean counts as a number" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + c.reported + ": " + c.why);
        const auto id = juce::String (c.id);

        apply (knobsWith ({ { c.id, element (c.reported) } }));
        // The tolerance allows for float rounding, for example 100.257 snapping to 100.26.
        EXPECT_NEAR (valueOf (id), c.expected, 1.0e-4f);
        // Every element from knobsWith carries "false", so the stored flag is false in each case.
        EXPECT_EQ (overrideFlagOf (id), juce::var (false));
        EXPECT_FALSE (pluginInit());

        // Back to the start for the next case, as the unit reports it: a change of
        // ours would rightly hold back the unit's older reports for a while.
        apply (knobsWith ({}));
    }
}

TEST_F (UnitDataTest, FirstCompleteKnobsArrayClearsPluginInit)
{
    ASSERT_TRUE (pluginInit());

    // An empty array leaves PLUGIN_INIT set, while a single complete element is enough to clear
    // it.
    apply ("{\"knobs\": []}");
    EXPECT_TRUE (pluginInit()) << "an empty array is no knob data";

    apply ("{\"knobs\": [" + element ("120") + "]}");
    EXPECT_EQ (valueOf ("0"), 120.0f);
    EXPECT_FALSE (pluginInit());
}

TEST_F (UnitDataTest, DragKeepsTheEditorsValueUnlessTheUnitOverridesTheKnob)
{
    // Marks a drag in the editor on the tree, as the editor would.
    tree.setProperty (MOUSE_DRAG, true, nullptr);

    apply (knobsWith ({ { 0, element ("120") } }));
    EXPECT_EQ (valueOf ("0"), 0.0f) << "the user's drag wins over the unit's report";
    EXPECT_EQ (overrideFlagOf ("0"), juce::var (false)) << "the flag is recorded all the same";

    // The flag "true" lets the unit's 120 through despite the drag. The next text shows that "1"
    // counts as an override too.
    apply (knobsWith ({ { 0, element ("120", "true") } }));
    EXPECT_EQ (valueOf ("0"), 120.0f) << "a knob held by hand at the unit wins over the drag";
    EXPECT_EQ (overrideFlagOf ("0"), juce::var (true));

    apply (knobsWith ({ { 0, element ("130", "1") } }));
    EXPECT_EQ (valueOf ("0"), 130.0f) << "a non-zero number is an override too";

    tree.setProperty (MOUSE_DRAG, false, nullptr);
    // With the drag over, the unit's value applies, and "0" is stored as false.
    apply (knobsWith ({ { 0, element ("140", "0") } }));
    EXPECT_EQ (valueOf ("0"), 140.0f);
    EXPECT_EQ (overrideFlagOf ("0"), juce::var (false));

    const auto attackTree = tree.getChildWithProperty ("id", "0");
    // Four texts wrote the flag, but the parameter's tree still has exactly one child.
    EXPECT_EQ (attackTree.getNumChildren(), 1) << "the flag's child is made once and then updated";
    EXPECT_EQ (attackTree.getChild (attackTree.getNumChildren() - 1).getType(), MANUAL_OVERRIDE);
}

TEST_F (UnitDataTest, OverrideFlagsAreRecordedForEveryParameterOnly)
{
    std::map<int, juce::String> elements;

    // Even ids carry "true". Ids with no parameter must get no tree at all, and each parameter
    // gets the flag of its own element.
    for (int id = 0; id < 23; ++id)
        elements[id] = element ("0", id % 2 == 0 ? "true" : "false");

    apply (knobsWith (elements));

    for (int id = 0; id < 23; ++id)
    {
        const auto parameterTree = tree.getChildWithProperty ("id", juce::String (id));

        if (processor.apvts.getParameter (juce::String (id)) == nullptr)
            EXPECT_FALSE (parameterTree.isValid()) << id;
        else
            EXPECT_EQ (overrideFlagOf (juce::String (id)), juce::var (id % 2 == 0)) << id;
    }
}

TEST_F (UnitDataTest, ValueEqualToTheCurrentOneChangesNothing)
{
    apply (knobsWith ({ { 0, element ("120") }, { 5, element ("1") } }));
    const auto before = notifications;

    // 120.000001 equals 120 once stored as a float, knob 5 is still 1, and knob 1 was already 0
    // from the first text. None of them should notify.
    apply (knobsWith ({ { 0, element ("120.000001") }, { 5, element ("1") }, { 1, element ("0") } }));

    EXPECT_EQ (notifications, before);
    // Knobs 0 and 5 were each notified only once, by the first text.
    EXPECT_EQ (notifications["0"], 1);
    EXPECT_EQ (notifications["5"], 1);
}

TEST_F (UnitDataTest, CompTableSetsBothNeedles)
{
    // COMP takes the second entry and COMP_R the first, so [40, 70] gives COMP 70 and COMP_R 40.
    static const juce::Identifier compRight { "COMP_R" };

    struct Case
    {
        const char* comp;
        juce::var expectedComp;
        juce::var expectedCompRight;
    };

    // Each case starts from COMP 1 and COMP_R 2.
    const Case cases[] = {
        { "[40, 70]", 70, 40 },
        { "[40, 70, 99]", 70, 40 },
        { "[55]", 55, 2 },
        { "[]", 1, 2 },
        { "33", 33, 2 },
        { "33.5", 1, 2 },
        { "\"33\"", 1, 2 },
        { "[40.9, -3.7]", -3, 40 },
        { "[5000000000, 1e300]", std::numeric_limits<int>::max(), std::numeric_limits<int>::max() },
        { "[\"40\", 70]", 1, 2 },
        { "[true, 70]", 1, 2 },
        { "{\"left\": 4}", 1, 2 },
        { "null", 1, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.comp);
        tree.setProperty (COMP, 1, nullptr);
        tree.setProperty (compRight, 2, nullptr);

        // By the cases: one integer entry sets only COMP, and a bare integer sets COMP. [40.9,
        // -3.7] becomes 40 and -3, cut toward zero. Values beyond an int give INT_MAX. Strings,
        // booleans, objects, null and a bare fraction leave both needles at 1 and 2.
        apply (juce::String ("{\"comp\": ") + c.comp + "}");

        EXPECT_EQ (tree[COMP], c.expectedComp);
        EXPECT_EQ (tree[compRight], c.expectedCompRight);
    }
}

TEST_F (UnitDataTest, MalformedKnobsStopTheWholeText)
{
    struct Case
    {
        const char* why;
        juce::String text;
        float expectedAttack;
        float expectedRelease;
    };

    // Added after every knobs array, so a COMP still at 1 shows that nothing after a bad element
    // is applied.
    const auto comp = juce::String (", \"comp\": [40, 70]}");
    const Case cases[] = {
        { "third element a number", "{\"knobs\": [" + element ("10") + ", " + element ("20") + ", 5, " + element ("30") + "]" + comp, 10, 20 },
        { "element with four entries", "{\"knobs\": [" + element ("10") + ", [20, 0, 0, 0]]" + comp, 10, 0 },
        { "empty element", "{\"knobs\": [[], " + element ("20") + "]" + comp, 0, 0 },
        { "knobs a number", "{\"knobs\": 5" + comp, 0, 0 },
        { "knobs an object", "{\"knobs\": {\"0\": " + element ("10") + "}" + comp, 0, 0 },
        { "knobs null", "{\"knobs\": null" + comp, 0, 0 },
        { "value a text", "{\"knobs\": [" + element ("10") + ", " + element ("\"20\"") + "]" + comp, 10, 0 },
        { "override missing", "{\"knobs\": [" + element ("10") + ", [20, 0, 0, 0, null]]" + comp, 10, 0 },
        { "bad element beyond the last knob", "{\"knobs\": [" + element ("10") + ", " + element ("20") + juce::String::repeatedString (", " + element ("0"), 30) + ", 7]" + comp, 10, 20 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        tree.setProperty (PLUGIN_INIT, true, nullptr);
        tree.setProperty (COMP, 1, nullptr);

        // Elements before the bad one still apply, as "third element a number" keeps 10 and 20. A
        // bad element at index 32, after 32 good ones, still stops the text. PLUGIN_INIT stays set
        // because no complete array was read.
        apply (c.text);

        EXPECT_EQ (valueOf ("0"), c.expectedAttack);
        EXPECT_EQ (valueOf ("1"), c.expectedRelease);
        EXPECT_TRUE (pluginInit()) << "no complete knobs array";
        EXPECT_EQ (tree[COMP], juce::var (1)) << "nothing after a malformed element";

        apply (knobsWith ({}));
    }
}

TEST_F (UnitDataTest, ElementsBeyondTheLastKnobChangeNothing)
{
    // There are 41 elements. Element 22, a switch, gets "200" with an override and ends at 1,
    // while elements 23 to 40 create no parameter tree.
    apply ("{\"knobs\": [" + element ("10") + juce::String::repeatedString (", " + element ("200", "true"), 40) + "]}");

    EXPECT_EQ (valueOf ("0"), 10.0f);
    EXPECT_EQ (valueOf ("22"), 1.0f) << "element 22 is still a knob";
    EXPECT_FALSE (pluginInit());
    EXPECT_FALSE (tree.getChildWithProperty ("id", "23").isValid());
}

TEST_F (UnitDataTest, TextsThatAreNotTheUnitsDataChangeNothing)
{
    const auto good = knobsWith ({ { 0, element ("120") } });
    // 100000 nested brackets, to check that depth alone changes nothing.
    const auto deep = juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000);

    const std::pair<const char*, juce::String> cases[] = {
        { "empty", "" },
        { "not JSON", "knobs: 120" },
        { "a JSON array", "[" + good + "]" },
        { "cut short", good.dropLastCharacters (3) },
        { "nested very deep", "{\"knobs\": " + deep + "}" },
        { "nested deep inside an element", "{\"knobs\": [[" + juce::String::repeatedString ("[", 5000) + "]]}" },
        { "an integer too long for the parser", "{\"knobs\": [[12345678901234567890123, 0, 0, 0, 0]]}" },
        { "an exponent too long for the parser", "{\"knobs\": [[1e99999999999, 0, 0, 0, 0]]}" },
        { "a lone minus sign", "{\"knobs\": [[-" },
        { "a minus sign before a blank", "{\"knobs\": [[- 5, 0, 0, 0, 0]]}" },
        { "binary", juce::String::charToString (0xff) + "{" + juce::String::charToString (1) + "]]," },
    };

    // Each text must leave Attack at 0 and PLUGIN_INIT set, as if it had never arrived.
    for (const auto& [why, text] : cases)
    {
        SCOPED_TRACE (why);
        apply (text);
        EXPECT_EQ (valueOf ("0"), 0.0f);
        EXPECT_TRUE (pluginInit());
    }

    processor.processDeviceJson (good, "127.0.0.3");
    EXPECT_EQ (valueOf ("0"), 0.0f) << "a text for another address";

    // Contrasts with the too-long integer and exponent cases: "-5.5e1" and a long fraction are
    // read as numbers, so Release ends at 1 and PLUGIN_INIT is cleared.
    apply ("{\"knobs\": [[-5.5e1, 0, 0, 0, 0], [1.000000000000000000001, 0, 0, 0, 0]]}");
    EXPECT_EQ (valueOf ("1"), 1.0f) << "long fractions and exponents in range are the unit's data";
    EXPECT_FALSE (pluginInit());
}

TEST_F (UnitDataTest, TextsAreIgnoredWithinTheTimeAfterAResend)
{
    // For the next 1500 ms, knobs and comp texts alike are dropped. The later call with 0 ends
    // this at once.
    processor.ignoreDeviceDataFor (1500);

    apply (knobsWith ({ { 0, element ("120") } }));
    apply ("{\"comp\": [40, 70]}");

    EXPECT_EQ (valueOf ("0"), 0.0f);
    EXPECT_TRUE (pluginInit());
    EXPECT_FALSE (tree.hasProperty (COMP));

    processor.ignoreDeviceDataFor (0);
    apply (knobsWith ({ { 0, element ("120") } }));
    EXPECT_EQ (valueOf ("0"), 120.0f);
}

TEST_F (UnitDataTest, TreeListenerHandsTheUnitsTextsOn)
{
    // Writing the texts into the tree, as the receiver does, reaches the processor through its
    // tree listener, with no direct call.
    tree.setProperty (UDP_JSON_DATA_KNOBS, knobsWith ({ { 0, element ("77") } }), nullptr);
    tree.setProperty (UDP_JSON_DATA_COMP, "{\"comp\": [40, 70]}", nullptr);

    EXPECT_EQ (valueOf ("0"), 77.0f);
    EXPECT_EQ (tree[COMP], juce::var (70));
    EXPECT_FALSE (pluginInit());

    // A malformed text in between does not stop the next good text from being handed on.
    tree.setProperty (UDP_JSON_DATA_KNOBS, "{\"knobs\": 5}", nullptr);
    tree.setProperty (UDP_JSON_DATA_KNOBS, knobsWith ({ { 0, element ("88") } }), nullptr);
    EXPECT_EQ (valueOf ("0"), 88.0f) << "every new text is handed on";
}

TEST_F (UnitDataTest, AKnobReportedAsBeforeStillUndoesWhatChangedSinceTheLastReport)
{
    struct Case
    {
        const char* what;
        std::function<void()> meanwhile;
        bool dragging;
    };

    const Case cases[] = {
        { "the editor moved the knob", [&] { processor.apvts.getParameter ("1")->setValueNotifyingHost (0.5f); }, false },
        { "a preset removed the flag's child", [&] { auto param = tree.getChildWithProperty ("id", "1"); param.removeChild (param.getChildWithName (MANUAL_OVERRIDE), nullptr); }, false },
        { "the flag was set by someone else", [&] { tree.getChildWithProperty ("id", "1").getChildWithName (MANUAL_OVERRIDE).setProperty (MANUAL_OVERRIDE, false, nullptr); }, false },
        { "a drag ended", [&] { tree.setProperty (MOUSE_DRAG, false, nullptr); }, true },
        { "the state was replaced", [&] { auto copy = tree.createCopy(); for (auto param : copy) param.removeAllChildren (nullptr); processor.apvts.replaceState (copy); tree.setProperty (DEVICE_IP, unitAddress, nullptr); }, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each round starts with Release at 0 and MOUSE_DRAG as the case requires.
        processor.apvts.getParameter ("1")->setValueNotifyingHost (0.0f);
        tree.setProperty (MOUSE_DRAG, c.dragging, nullptr);

        // Knob 1 turned by hand; a drag keeps the editor's value unless the unit overrides.
        apply (knobsWith ({ { 1, element ("90", c.dragging ? "0" : "1") } }));
        // Each step makes the parameter, flag or state differ from what the unit last reported. A
        // repeated report of knob 1 must therefore still be applied, not skipped as already known.
        c.meanwhile();

        // The next datagram differs elsewhere, so that it is taken in, and reports knob 1 as before.
        apply (knobsWith ({ { 1, element ("90", c.dragging ? "0" : "1") }, { 3, element ("7") } }));

        EXPECT_FLOAT_EQ (valueOf ("1"), 90.0f);
        EXPECT_EQ (overrideFlagOf ("1"), juce::var (! c.dragging));
        EXPECT_FLOAT_EQ (valueOf ("3"), 7.0f);
        apply (knobsWith ({}));
    }
}

TEST_F (UnitDataTest, AChangeOnItsWayIsNotUndoneByTheUnitsOlderReport)
{
    struct Report
    {
        const char* value;
        const char* manualOverride;
        float expectedAttack;
    };

    struct Case
    {
        const char* what;
        std::vector<Report> reports; // after Attack was set to 100 and sent
    };

    const Case cases[] = {
        { "an older report is held back", { { "40", "false", 100.0f }, { "40", "false", 100.0f } } },
        { "the report of the change ends the hold", { { "100", "false", 100.0f }, { "60", "false", 60.0f } } },
        { "the change's value, as the unit may carry it, ends the hold", { { "100.004", "false", 100.0f }, { "60", "false", 60.0f } } },
        { "an overridden report wins at once", { { "60", "true", 60.0f }, { "70", "false", 70.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // The unit's knobs taken over, Attack at 40 held by hand at the unit.
        apply (knobsWith ({ { 0, element ("40", "true") } }));
        ASSERT_FALSE (pluginInit());
        // Starts a hold on Attack. Reports of 40 are held back until the unit reports 100 (or
        // 100.004, as a case shows), or sends the flag "true".
        setPlain ("0", 100.0f);

        for (const auto& report : c.reports)
        {
            apply (knobsWith ({ { 0, element (report.value, report.manualOverride) } }));
            EXPECT_FLOAT_EQ (valueOf ("0"), report.expectedAttack) << report.value;
            // Held back or not, the report's flag is written to the tree.
            EXPECT_EQ (overrideFlagOf ("0"), juce::var (juce::String (report.manualOverride) == "true")) << "the flag is stored all the same";
        }

        // The unit's hand ends whatever hold is left.
        apply (knobsWith ({ { 0, element ("0", "true") } }));
    }
}

TEST_F (UnitDataTest, AChangeOfASwitchModeOrMeterImageIsReleasedByItsValueOnTheUnitsScale)
{
    struct Case
    {
        const char* id;
        float plain;
        bool dualMono;
        const char* reported; // the sent value as the unit reports it
        const char* other;
        float otherApplied;
    };

    const Case cases[] = {
        { "5", 1.0f, false, "1", "0", 0.0f },      // Autogain: sent as 255, reported as a switch
        { "14", 1.0f, false, "1", "0", 0.0f },
        { "10", 7.0f, true, "7", "3", 3.0f },      // Mode in dual mono: sent as 19...
        { "10", 7.0f, true, "19", "3", 3.0f },     // ...which a unit may echo
        { "10", 7.0f, false, "7", "3", 3.0f },
        { "6", 4.0f, false, "5", "3", 2.0f },      // Meter Image counts from 1 at the unit
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " reported as " + c.reported);
        const auto id = c.id;
        const auto knob = juce::String (id).getIntValue();
        // Chooses whether Mode is treated as sent in dual mono, which a case comment ties to the
        // sent value 19.
        processor.dualMonoMode = c.dualMono;

        apply (knobsWith ({ { knob, element ("0", "true") } }));
        // Starts a hold on this knob after the unit's override has set it to 0.
        setPlain (id, c.plain);

        apply (knobsWith ({ { knob, element (c.other) } }));
        EXPECT_FLOAT_EQ (valueOf (id), c.plain) << "held while the change is on its way";

        // The unit reports the change on its own scale: Meter Image 4 comes back as 5, Mode 7 as 7
        // or 19. The next report of the other value is then applied, so Meter Image "3" gives 2.
        apply (knobsWith ({ { knob, element (c.reported) } }));
        apply (knobsWith ({ { knob, element (c.other) } }));
        EXPECT_FLOAT_EQ (valueOf (id), c.otherApplied) << "the unit reported the change: its later reports count";

        apply (knobsWith ({ { knob, element ("0", "true") } }));
    }
}

TEST_F (UnitDataTest, AValueTakenFromTheUnitHoldsBackNoneOfItsLaterReports)
{
    apply (knobsWith ({}));

    // A knob turned at the unit without its override flag: every step counts.
    for (const auto value : { "40", "41", "60", "7" })
    {
        // Values taken from the unit start no hold, so each of 40, 41, 60 and 7 is applied in
        // turn.
        apply (knobsWith ({ { 2, element (value) } }));
        EXPECT_FLOAT_EQ (valueOf ("2"), juce::String (value).getFloatValue());
    }
}

TEST_F (UnitDataTest, AHoldEndsAfterItsTimeAndTheUnitsValueIsThenApplied)
{
    apply (knobsWith ({}));
    setPlain ("0", 100.0f);

    apply (knobsWith ({ { 0, element ("40") } }));
    ASSERT_FLOAT_EQ (valueOf ("0"), 100.0f);

    // Past the hold, the same report again: a report held back was not taken as applied.
    juce::Thread::sleep ((int) VRN::KnobChangeGuard::holdMs + 100);
    // The same report as before must still write 40: being held back did not count as having been
    // applied.
    apply (knobsWith ({ { 0, element ("40") } }));
    EXPECT_FLOAT_EQ (valueOf ("0"), 40.0f);
}

TEST_F (UnitDataTest, WithoutAUnitAChangeHoldsNothingBack)
{
    apply (knobsWith ({}));
    tree.setProperty (DEVICE_IP, juce::String(), nullptr);
    setPlain ("0", 100.0f);

    // Data from no address is what the tree names while no unit is known.
    processor.processDeviceJson (knobsWith ({ { 0, element ("40") } }), {});
    // With no unit named in the tree, our change to 100 starts no hold, and the report from no
    // address is applied.
    EXPECT_FLOAT_EQ (valueOf ("0"), 40.0f);
}

TEST_F (UnitDataTest, TheFirstDataAfterAConnectionIsTakenOverWholeWhateverWasOnItsWay)
{
    apply (knobsWith ({}));
    setPlain ("0", 100.0f);

    // A new connection, as connectToDevice starts one.
    tree.setProperty (PLUGIN_INIT, true, nullptr);
    apply (knobsWith ({ { 0, element ("40") } }));
    // With PLUGIN_INIT set, the whole array is taken over, even while our change to 100 was still
    // pending.
    EXPECT_FLOAT_EQ (valueOf ("0"), 40.0f);
    EXPECT_FALSE (pluginInit());

    // The pending change left nothing behind, so 50 applies at once.
    apply (knobsWith ({ { 0, element ("50") } }));
    EXPECT_FLOAT_EQ (valueOf ("0"), 50.0f) << "nothing of the change before the connection is held any more";
}

// Without the fixture's listener, which is not made for a host's thread.
TEST (UnitDataOnTwoThreads, AutomationOnAHostsThreadIsHeldWhileTheMessageThreadAppliesTheUnitsData)
{
    // Built here without the fixture, so no parameter listener runs on the host's thread.
    TestSupport::TemporaryHome home;
    VRN::PluginProcessor processor;
    processor.apvts.state.setProperty (DEVICE_IP, unitAddress, nullptr);

    const auto apply = [&] (const juce::String& text) { processor.processDeviceJson (text, unitAddress); };
    auto* input = processor.apvts.getParameter ("2");
    apply (knobsWith ({}));
    std::atomic<bool> done { false };

    // The host automates Input while the unit keeps reporting the old Input and turns Output by hand.
    std::thread host ([&]
                      {
        // 2000 host changes to values 1 to 200. The last one, i = 2000, sets 2000 % 200 + 1 = 1.
        for (int i = 1; i <= 2000; ++i)
            input->setValueNotifyingHost (input->convertTo0to1 ((float) (i % 200 + 1)));

        done = true; });

    // The message thread keeps reporting Input 0 and Output 1 to 100 until the host's thread is
    // done.
    for (int i = 0; ! done.load(); ++i)
        apply (knobsWith ({ { 2, element ("0") }, { 3, element (juce::String (i % 100 + 1)) } }));

    host.join();
    // One report after the join. Input must keep the host's 1, while Output, which only the unit
    // changed, takes 151.
    apply (knobsWith ({ { 2, element ("0") }, { 3, element ("151") } }));

    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("2")->load(), (float) (2000 % 200 + 1))
        << "the unit's older report undid the host's last change";
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("3")->load(), 151.0f) << "the unit's own Output holds nothing back";
}

namespace
{
// Runs a test's step at the moment a report of the unit's has been admitted and
// is about to be written.
class ProcessorWithAdmissionStep final : public VRN::PluginProcessor
{
public:
    // Called with each knob id from unitReportAdmitted. If it is empty, nothing runs.
    std::function<void (int knobId)> afterAdmission;

protected:
    void unitReportAdmitted (int knobId) override
    {
        if (afterAdmission != nullptr)
            afterAdmission (knobId);
    }
};
} // namespace

// The host's thread changes Input between the admission of the unit's report of
// Input and its write: the host's change is the newer one and stands.
TEST (UnitDataOnTwoThreads, AHostsChangeMadeWhileTheUnitsReportIsWrittenStands)
{
    TestSupport::TemporaryHome home;
    ProcessorWithAdmissionStep processor;
    processor.apvts.state.setProperty (DEVICE_IP, unitAddress, nullptr);

    const auto apply = [&] (const juce::String& text) { processor.processDeviceJson (text, unitAddress); };
    const auto input = [&] { return processor.apvts.getRawParameterValue ("2")->load(); };
    auto* parameter = processor.apvts.getParameter ("2");
    apply (knobsWith ({ { 2, element ("10") } }));
    ASSERT_FLOAT_EQ (input(), 10.0f);

    processor.afterAdmission = [&] (int knobId)
    {
        if (knobId != 2)
            return;

        // Cleared before the host thread runs, so later admissions, in this text and the next
        // ones, do nothing.
        processor.afterAdmission = nullptr;
        std::thread host ([&]
                          { parameter->setValueNotifyingHost (parameter->convertTo0to1 (120.0f)); });
        // Joined before returning, so the host's 120 is in place before the unit's 30 is written.
        host.join();
    };

    // The unit's 30 is admitted, the host then sets 120, and the write follows. The expectation is
    // that the host's newer value stands.
    apply (knobsWith ({ { 2, element ("30") } }));
    EXPECT_FLOAT_EQ (input(), 120.0f) << "the unit's report, written after the host's change, replaced it";

    // The same 30 again is still held back, because the host's change has not been reported by the
    // unit.
    apply (knobsWith ({ { 2, element ("30") } }));
    EXPECT_FLOAT_EQ (input(), 120.0f) << "the unit's reports of the value written over the change are held back";

    // The unit's report of 120 confirms the change, so the following 35 is applied.
    apply (knobsWith ({ { 2, element ("120") } }));
    apply (knobsWith ({ { 2, element ("35") } }));
    EXPECT_FLOAT_EQ (input(), 35.0f) << "the unit's confirmation ends the hold";
}
