/*
 * Checks PluginProcessor's outward face: the twenty parameters with their ranges in host order,
 * and the start values of its ValueTree state. It also covers the settings folder under
 * XDG_CONFIG_HOME, the HTTP port read from VRN_DEVICE_HTTP_PORT, audio pass-through and the single
 * fixed program. The last checks are that repeated creation leaves no threads behind and that the
 * knob and button layout records hold the right fields. Each test builds its processor inside a
 * TemporaryHome, and expected paths are derived from that home's folder.
 */
#include "core/PluginProcessor.h"
#include "device/StateIdentifiers.h"
#include "support/MessageLoop.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace StateIdentifiers;

namespace
{
// One row per host-visible parameter, in host order. end is the top of the plain range (every
// range starts at 0), defaultValue is in plain units, and automatable says whether a host may
// automate it.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    float end;
    float defaultValue;
    bool automatable;
};

// clang-format off
const ExpectedParameter expectedParameters[] = {
    { "0", "Attack", 255, 0, true },       { "1", "Release", 255, 0, true },
    { "2", "Input", 255, 0, true },        { "3", "Output", 255, 0, true },
    { "8", "Threshold", 255, 0, true },    { "10", "Mode", 10, 0, true },
    { "11", "ScFilter", 255, 0, true },    { "12", "Mix", 255, 0, true },
    { "17", "Input2", 255, 0, true },      { "15", "Attack2", 255, 0, true },
    { "18", "Output2", 255, 0, true },     { "19", "Threshold2", 255, 0, true },
    { "16", "Release2", 255, 0, true },    { "20", "ScFilter2", 255, 0, true },
    { "21", "Mix2", 255, 0, true },        { "14", "Bypass", 1, 0, true },
    { "5", "Autogain", 1, 0, true },       { "22", "Dual Mono", 1, 0, true },
    { "6", "Meter Image", 20, 0, false },  { "7", "Display Brightness", 15, 8, false },
};
// clang-format on

class PluginProcessorTest : public testing::Test
{
protected:
    TestSupport::TemporaryHome home;
    VRN::PluginProcessor processor;
};

// Counts this process's threads as the entries under /proc/self/task, a Linux procfs folder.
int countThreads()
{
    return (int) std::distance (std::filesystem::directory_iterator ("/proc/self/task"),
                                std::filesystem::directory_iterator());
}
} // namespace

TEST_F (PluginProcessorTest, HostSeesTheTwentyParametersInTableOrder)
{
    const auto& parameters = processor.getParameters();
    // Ids 4, 9 and 13 have no parameter, leaving twenty of the ids 0 to 22.
    ASSERT_EQ (parameters.size(), 20);

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr) << "index " << i;
        SCOPED_TRACE (expected.name);

        EXPECT_EQ (parameter->getParameterID(), expected.id);
        // getName(100) allows up to 100 characters, more than any name in the table needs.
        EXPECT_EQ (parameter->getName (100), expected.name);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_EQ (parameter->isAutomatable(), expected.automatable);
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_EQ (parameter->getLabel(), juce::String());

        const auto& range = parameter->getNormalisableRange();
        EXPECT_EQ (range.start, 0.0f);
        EXPECT_EQ (range.end, expected.end);
        // The default is stored normalised; converting it back must give the plain default, for
        // example 8 for Display Brightness on 0..15.
        EXPECT_EQ (range.convertFrom0to1 (parameter->getDefaultValue()), expected.defaultValue);
        EXPECT_EQ (parameter->convertFrom0to1 (parameter->getValue()), expected.defaultValue);

        // The first fifteen entries are the knobs, as linear floats in steps of 0.01. The next
        // three are switches, and the last two are integer settings.
        if (i < 15)
        {
            EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (parameter), nullptr);
            EXPECT_FLOAT_EQ (range.interval, 0.01f);
            EXPECT_EQ (range.skew, 1.0f);
        }
        else if (i < 18)
            EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (parameter), nullptr);
        else
            EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (parameter), nullptr);
    }

    for (auto* missing : { "4", "9", "13" })
        EXPECT_EQ (processor.apvts.getParameter (missing), nullptr) << missing;
}

TEST_F (PluginProcessorTest, TreeHoldsItsStartValues)
{
    const auto& state = processor.apvts.state;
    EXPECT_EQ (state.getType().toString(), "ZARNOV");

    const struct
    {
        juce::Identifier name;
        juce::var value;
    } expected[] = {
        { PORT, 21 },
        { DEVICE_NAME, "ZARNOV" },
        { DEVICE_VRN_TYPE, "ZARNOV" },
        { PLUGIN_INIT, true },
        { MOUSE_DRAG, false },
        { HTTP_PORT, 80 },
        { DEVICE_FINDER_SEARCHING, true },
        { DEVICE_IP, juce::String() },
        { DEVICE_PORT, 0 },
        { CONNECTION, false },
    };

    for (auto& e : expected)
    {
        ASSERT_TRUE (state.hasProperty (e.name)) << e.name.toString();
        EXPECT_EQ (state[e.name], e.value) << e.name.toString();
        EXPECT_EQ (state[e.name].toString(), e.value.toString()) << e.name.toString();
    }

    // var equality can compare across types, so the stored type of these properties is checked
    // separately.
    EXPECT_TRUE (state[PORT].isInt());
    EXPECT_TRUE (state[PLUGIN_INIT].isBool());
    EXPECT_TRUE (state[CONNECTION].isBool());
    EXPECT_TRUE (state[DEVICE_IP].isString());

    // APPDATA_PATH must point inside the temporary home, and constructing the processor must not
    // create that folder.
    const juce::File settings (state[APPDATA_PATH].toString());
    EXPECT_EQ (settings, home.folder().getChildFile (".config/Varnholt/Zarnovik"));
    EXPECT_FALSE (settings.exists()) << "the settings folder is made only when a file is written into it";
}

TEST_F (PluginProcessorTest, DeviceLinkObjectsAddTheirChildrenInCreationOrder)
{
    const auto& state = processor.apvts.state;
    juce::StringArray types;

    // PARAM children hold the parameters; every other child type is collected in the order it
    // appears.
    for (const auto& child : state)
        if (! child.hasType ("PARAM"))
            types.add (child.getType().toString());

    // The broadcaster is made before the device finder.
    EXPECT_EQ (types, juce::StringArray ({ "DEVICE_IP_LIST", "DNAME_ARRAY" }));
}

TEST (PluginProcessorFolders, SettingsFolderFollowsXdgConfigHome)
{
    TestSupport::TemporaryHome home;
    // setenv overwrites any earlier value and stays set for the rest of the test process.
    const auto config = home.folder().getChildFile ("elsewhere");
    ::setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);

    VRN::PluginProcessor processor;
    // The folder is the config home followed by two nested folders, with no .config segment added.
    EXPECT_EQ (processor.apvts.state[APPDATA_PATH].toString(),
               config.getChildFile ("Varnholt").getChildFile ("Zarnovik").getFullPathName());
}

TEST (PluginProcessorHttpPort, ReadsTheEnvironmentAsAtolDoes)
{
    const struct
    {
        const char* text;
        int port;
    } cases[] = {
        { nullptr, 80 },
        { "", 80 },
        { "abc", 80 },
        { "0", 80 },
        { "-1", 80 },
        { "65536", 80 },
        { "99999999999999999999999", 80 },
        { "-99999999999999999999", 80 },
        { "8080", 8080 },
        { "65535", 65535 },
        { "1", 1 },
        { "  81", 81 },
        { "\t\n81", 81 },
        { "81abc", 81 },
        { "+81", 81 },
        { "8 1", 8 },
        { "- 81", 80 },
        { "0x50", 80 },
    };

    TestSupport::TemporaryHome home;

    // The cases trace atol. Leading whitespace and a plus sign are skipped, and parsing stops at
    // the first non-digit, so "81abc" gives 81 and "8 1" gives 8. A space after the sign or a 0x
    // prefix reads as 0. A result of 0 or less, above 65535, or from an oversized number of either
    // sign falls back to 80.
    for (auto& c : cases)
    {
        if (c.text == nullptr)
            ::unsetenv ("VRN_DEVICE_HTTP_PORT");
        else
            ::setenv ("VRN_DEVICE_HTTP_PORT", c.text, 1);

        EXPECT_EQ (VRN::httpPortFromEnvironment(), c.port) << "\"" << (c.text ? c.text : "(unset)") << "\"";
    }

    ::setenv ("VRN_DEVICE_HTTP_PORT", "8080", 1);
    {
        // The scope destroys the processor before the variable is unset; the port has already been
        // copied into HTTP_PORT during construction.
        VRN::PluginProcessor processor;
        EXPECT_EQ (processor.apvts.state[HTTP_PORT], juce::var (8080));
    }
    ::unsetenv ("VRN_DEVICE_HTTP_PORT");
}

TEST_F (PluginProcessorTest, AudioPassesThroughAndSurplusOutputsAreSilent)
{
    const struct
    {
        const char* name;
        juce::AudioChannelSet in, out;
        int bufferChannels;
        bool secondCleared;
    } cases[] = {
        { "stereo in, stereo out", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), 2, false },
        { "mono in, stereo out", juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), 2, true },
        { "stereo in, mono out", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), 2, false },
    };

    // With mono in and stereo out, the second buffer channel has no input and must come back as
    // silence. With stereo in and mono out, it is left as it arrived.
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        ASSERT_TRUE (processor.setBusesLayout (layout));
        // prepareToPlay is called again after each layout change, at 48 kHz with 64-sample blocks.
        processor.prepareToPlay (48000.0, 64);

        juce::AudioBuffer<float> buffer (c.bufferChannels, 64);
        // Every sample is distinct by channel and position (0.25 per channel plus 0.001 per
        // sample), so a swapped or shifted channel would be caught.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, 0.25f * (float) (ch + 1) + 1.0e-3f * (float) i);

        juce::AudioBuffer<float> original (buffer);
        juce::MidiBuffer midi;
        // The note must still be in the MIDI buffer afterwards, even though acceptsMidi() is
        // false.
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);

        processor.processBlock (buffer, midi);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            ASSERT_EQ (buffer.getSample (0, i), original.getSample (0, i));
            ASSERT_EQ (buffer.getSample (1, i), c.secondCleared ? 0.0f : original.getSample (1, i));
        }
        EXPECT_EQ (midi.getNumEvents(), 1);
    }
}

TEST_F (PluginProcessorTest, ProgramsAreOneFixedProgram)
{
    EXPECT_EQ (processor.getName(), "ZARNOV");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "ZARNOV");
    EXPECT_EQ (processor.getProgramName (7), "ZARNOV");

    // Choosing another program or renaming one has no effect: only program 0 exists, and its name
    // is fixed.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Other");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "ZARNOV");

    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    // The host is offered no bypass parameter, even though a parameter named Bypass (id 14)
    // exists.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
}

TEST (PluginProcessorLifetime, RepeatedCreationLeavesNoThreadsOrObjectsBehind)
{
    TestSupport::TemporaryHome home;
    {
        VRN::PluginProcessor warmUp;
    } // JUCE starts its own helper threads once
    TestSupport::runMessageLoopFor (50);
    // The baseline is taken after the warm-up and a short message-loop run, so JUCE's one-time
    // threads are already counted.
    const auto threadsBefore = countThreads();

    for (int i = 0; i < 25; ++i)
    {
        // createPluginFilter is the factory a host calls. Each processor is destroyed at the end
        // of its iteration, after a brief message-loop run.
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        TestSupport::runMessageLoopFor (2);
    }

    // JUCE detaches its threads: a stopped thread has finished its work, but the
    // system may list it a little longer while it unwinds. A leaked thread stays.
    TestSupport::runMessageLoopUntil ([&]
                                      { return countThreads() <= threadsBefore; },
                                      10000);
    // The wait above ignores its own result; this check is what fails if the thread count never
    // returns to the baseline.
    EXPECT_EQ (countThreads(), threadsBefore);
    // Leaked objects are reported by LeakSanitizer in the sanitizer build.
}

TEST_F (PluginProcessorTest, EveryFieldOfEveryLayoutRecord)
{
    // Expected knob and button records, compared field by field against the processor's
    // knobLayouts and buttonLayouts in table order.
    struct Record
    {
        const char* paramId;
        const char* name;
        float max; // knobs only
        int x, y, w, h;
    };

    // clang-format off
    const Record knobs[] = {
        { "0", "Attack", 255.0f, 424, 94, 128, 113 },      { "1", "Release", 255.0f, 424, 326, 128, 113 },
        { "2", "Input", 255.0f, 190, 127, 128, 113 },      { "3", "Output", 255.0f, 1282, 127, 128, 113 },
        { "8", "Threshold", 255.0f, 190, 293, 128, 113 },  { "10", "Mode", 10.0f, 1048, 94, 128, 113 },
        { "11", "ScFilter", 255.0f, 1048, 327, 128, 113 }, { "12", "Mix", 255.0f, 1282, 293, 128, 113 },
        { "17", "Input2", 255.0f, 190, 564, 128, 113 },    { "15", "Attack2", 255.0f, 424, 531, 128, 113 },
        { "18", "Output2", 255.0f, 1282, 564, 128, 113 },  { "19", "Threshold2", 255.0f, 190, 730, 128, 113 },
        { "16", "Release2", 255.0f, 424, 763, 128, 113 },  { "20", "ScFilter2", 255.0f, 1048, 764, 128, 113 },
        { "21", "Mix2", 255.0f, 1282, 730, 128, 113 },
    };
    const Record buttons[] = {
        { "14", "Bypass", 0.0f, 643, 385, 60, 60 },
        { "5", "Autogain", 0.0f, 1510, 223, 80, 80 },
        { "22", "Dual Mono", 0.0f, 9, 223, 80, 80 },
    };
    // clang-format on

    ASSERT_EQ (processor.knobLayouts.size(), (int) std::size (knobs));
    // These counts must match exactly, so the indexed loops below stay within both arrays.
    ASSERT_EQ (processor.buttonLayouts.size(), (int) std::size (buttons));

    for (int i = 0; i < (int) std::size (knobs); ++i)
    {
        const auto& want = knobs[i];
        const auto& knob = *processor.knobLayouts[i];
        SCOPED_TRACE (juce::String ("knob record ") + juce::String (i) + " (" + want.name + ")");

        EXPECT_EQ (knob.paramId, want.paramId);
        // Every knob record has kind 1, min 0 and spare 0; only the id, name, max and rectangle
        // differ.
        EXPECT_EQ (knob.kind, 1);
        EXPECT_EQ (knob.name, want.name);
        EXPECT_EQ (knob.min, 0.0f);
        EXPECT_EQ (knob.max, want.max);
        EXPECT_EQ (knob.spare, 0.0f);
        EXPECT_EQ (juce::Rectangle<int> (knob.x, knob.y, knob.w, knob.h), juce::Rectangle<int> (want.x, want.y, want.w, want.h));
    }

    for (int i = 0; i < (int) std::size (buttons); ++i)
    {
        const auto& want = buttons[i];
        const auto& button = *processor.buttonLayouts[i];
        SCOPED_TRACE (juce::String ("button record ") + juce::String (i) + " (" + want.name + ")");

        EXPECT_EQ (button.paramId, want.paramId);
        EXPECT_EQ (button.kind, 1);
        EXPECT_EQ (button.name, want.name);
        // Every button record has kind 1 and flag false; the ids differ from the knobs' and the
        // rectangles are square.
        EXPECT_FALSE (button.flag);
        EXPECT_EQ (juce::Rectangle<int> (button.x, button.y, button.w, button.h), juce::Rectangle<int> (want.x, want.y, want.w, want.h));
    }
}
