/*
 * Restores saved host-state fixtures and installs preset fixtures into a fresh PluginProcessor,
 * then reads back parameters and state properties. The checks pin down what a restore or a preset
 * load brings back, and what stays with the running machine. restore feeds fixture bytes through
 * setStateInformation. installPresets copies the .fxb files into the preset manager's folder, and
 * it must run before getAllPresets or loadPreset can see them. Checks read the processor's apvts
 * state tree directly through the state reference.
 */
#include "core/PluginProcessor.h"
#include "device/StateIdentifiers.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

using namespace StateIdentifiers;

namespace
{
// VRN_TEST_FIXTURES names the fixture root, and every fixture path below is a child of it.
const juce::File fixtures (VRN_TEST_FIXTURES);

class SavedFilesTest : public testing::Test
{
protected:
    TestSupport::TemporaryHome home;
    VRN::PluginProcessor processor;
    juce::ValueTree& state = processor.apvts.state;

    void restore (const juce::String& name)
    {
        juce::MemoryBlock block;
        // An ASSERT inside a void helper returns only from the helper, so a missing fixture skips
        // setStateInformation while the test body carries on and fails on its own checks.
        ASSERT_TRUE (fixtures.getChildFile ("host-state/" + name).loadFileAsData (block)) << name;
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    void installPresets()
    {
        for (const auto& file : fixtures.getChildFile ("presets").findChildFiles (juce::File::findFiles, false, "*.fxb"))
            ASSERT_TRUE (file.copyFileTo (processor.presetManager->presetFolder.getChildFile (file.getFileName())));
    }

    // Reads the parameter's current raw value in its own range rather than normalised to 0..1,
    // which is why the checks compare against values such as 120.5 or 200.25.
    float parameter (const juce::String& id) const { return processor.apvts.getRawParameterValue (id)->load(); }
};
} // namespace

TEST_F (SavedFilesTest, StateSavedWhileConnectedWithFoundUnits)
{
    restore ("connected-with-found-units.bin");

    EXPECT_FLOAT_EQ (parameter ("0"), 120.5f);
    EXPECT_FLOAT_EQ (parameter ("2"), 200.25f);
    EXPECT_FLOAT_EQ (parameter ("10"), 7.0f);
    EXPECT_FLOAT_EQ (parameter ("14"), 1.0f);
    EXPECT_FLOAT_EQ (parameter ("6"), 5.0f);
    EXPECT_FLOAT_EQ (parameter ("7"), 11.0f);
    EXPECT_EQ (processor.getSavedSerial(), "ZN00000041");

    // Only the parameters and the unit to prefer come back; the live state stays this machine's.
    EXPECT_EQ (state.getChildWithName (DEVICE_IP_LIST).getNumChildren(), 0);
    EXPECT_EQ (state[DEVICE_IP].toString(), "");
    EXPECT_FALSE (state.hasProperty ("presetName"));
}

TEST_F (SavedFilesTest, StateOfAnOlderVersion)
{
    restore ("older-version.bin");

    EXPECT_FLOAT_EQ (parameter ("0"), 10.0f);
    EXPECT_FLOAT_EQ (parameter ("1"), 20.0f);
    EXPECT_FLOAT_EQ (parameter ("10"), 3.0f);
    EXPECT_FLOAT_EQ (parameter ("7"), 6.0f) << "the block's own legacy attributes are not migrated";
    EXPECT_FLOAT_EQ (parameter ("6"), 0.0f);
    EXPECT_EQ (processor.getSavedSerial(), "ZN00000002");
}

TEST_F (SavedFilesTest, PresetFromAnotherMachine)
{
    installPresets();
    EXPECT_TRUE (processor.presetManager->getAllPresets().contains ("Studio Bus"));

    const auto appDataPath = state[APPDATA_PATH];
    processor.presetManager->loadPreset ("Studio Bus");

    EXPECT_FLOAT_EQ (parameter ("2"), 180.0f);
    EXPECT_FLOAT_EQ (parameter ("12"), 200.0f);
    EXPECT_FLOAT_EQ (parameter ("14"), 1.0f);
    EXPECT_FLOAT_EQ (parameter ("7"), 12.0f);
    // The override flag sits on a MANUAL_OVERRIDE child of the state child whose id is "2", not on
    // the root.
    EXPECT_TRUE ((bool) state.getChildWithProperty ("id", "2").getChildWithName (MANUAL_OVERRIDE)[MANUAL_OVERRIDE]);
    EXPECT_EQ (state["presetName"].toString(), "Studio Bus");

    // Machine-specific settings keep their pre-load values even though the preset came from
    // elsewhere: the app data path is unchanged, the port is 80, connection is off and the serial
    // is empty.
    EXPECT_EQ (state[APPDATA_PATH], appDataPath);
    EXPECT_EQ ((int) state[HTTP_PORT], 80);
    EXPECT_FALSE ((bool) state[CONNECTION]);
    EXPECT_EQ (state[SERIAL].toString(), "");
}

TEST_F (SavedFilesTest, PresetWithLegacyPropertiesMovesThemIntoParametersAtTheNextRestore)
{
    installPresets();
    processor.presetManager->loadPreset ("Legacy Vocal");

    EXPECT_FLOAT_EQ (parameter ("1"), 128.0f);
    ASSERT_TRUE (state.hasProperty (BRIGHTNESS_SCREEN_LED));
    ASSERT_TRUE (state.hasProperty (METER_IMAGE_INDEX));

    // The legacy properties brought in by the preset are moved into parameters 7 and 6 only by
    // this later restore, which also removes them from the tree.
    restore ("older-version.bin");

    EXPECT_FLOAT_EQ (parameter ("7"), 3.0f);
    EXPECT_FLOAT_EQ (parameter ("6"), 14.0f);
    EXPECT_FALSE (state.hasProperty (BRIGHTNESS_SCREEN_LED));
    EXPECT_FALSE (state.hasProperty (METER_IMAGE_INDEX));
}
