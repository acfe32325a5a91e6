/*
 * Checks PresetManager, reached through the processor that owns it. Presets are XML files with the
 * .fxb extension, kept in a folder under the temporary home's Documents, written from the
 * processor's ValueTree state and read back into it. The tests pin down which state survives a
 * load: the connection, the properties that describe this machine, and the found-units list that
 * discovery fills. The presetName property is set on save and load, and cleared on delete or when
 * the unit's own address changes. Empty names and names that leave the folder do nothing, and a
 * failed write keeps the old file.
 */
#include "core/PresetManager.h"
#include "core/PluginProcessor.h"
#include "device/StateIdentifiers.h"
#include "support/FileSizeLimit.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

using namespace StateIdentifiers;

namespace
{
class PresetManagerTest : public testing::Test
{
protected:
    TestSupport::TemporaryHome home;
    VRN::PluginProcessor processor;
    // Bound after processor, since members are initialised in declaration order; the manager is
    // owned by the processor and lives as long as it does.
    Service::PresetManager& presets = *processor.presetManager;
    juce::ValueTree& state = processor.apvts.state;

    void setParameter (const juce::String& id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        // No null check: callers pass only ids that exist.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float parameter (const juce::String& id) const
    {
        // Returns the plain value, not the 0..1 one.
        return processor.apvts.getRawParameterValue (id)->load();
    }

    void addFoundUnit (const juce::String& address, const juce::String& serial)
    {
        juce::ValueTree unit (DEVICE_IP);
        unit.setProperty (DEVICE_IP, address, nullptr);
        unit.setProperty (SERIAL, serial, nullptr);
        // The list is created if absent, and each call appends one more entry.
        state.getOrCreateChildWithName (DEVICE_IP_LIST, nullptr).appendChild (unit, nullptr);
    }

    juce::String presetName() const { return state["presetName"].toString(); }
    // A preset file is the name plus .fxb directly inside the preset folder.
    juce::File fileOf (const juce::String& name) const { return presets.presetFolder.getChildFile (name + ".fxb"); }
};
} // namespace

TEST_F (PresetManagerTest, FolderIsTheDocumentsFolderOfCompanyAndProduct)
{
    EXPECT_EQ (presets.presetFolder, home.folder().getChildFile ("Documents/Varnholt Audio Works/Zarnovik"));
    // The folder already exists after construction, before any save.
    EXPECT_TRUE (presets.presetFolder.isDirectory());
    EXPECT_EQ (presets.presetExtension, "fxb");
    EXPECT_TRUE (state.getChildWithName (DEVICE_IP_LIST).isValid());
}

TEST_F (PresetManagerTest, SavedPresetHoldsTheStateWithoutAddressOrFoundUnits)
{
    state.setProperty (DEVICE_IP, "10.0.0.5", nullptr);
    addFoundUnit ("10.0.0.5", "ZN00000001");
    setParameter ("0", 100.0f);

    presets.savePreset ("Warm");

    const auto file = fileOf ("Warm");
    ASSERT_TRUE (file.existsAsFile());
    // The file must open with the XML declaration followed by CRLF.
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "ZARNOV");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Warm");
    // The saved file leaves out the unit's address and the found-units list, although both are in
    // the live state.
    EXPECT_FALSE (xml->hasAttribute ("DEVICE_IP"));
    EXPECT_EQ (xml->getChildByName ("DEVICE_IP_LIST"), nullptr);

    const auto* attack = xml->getChildByAttribute ("id", "0");
    ASSERT_NE (attack, nullptr);
    // Parameters are stored as PARAM children holding their id and their plain value.
    EXPECT_EQ (attack->getDoubleAttribute ("value"), 100.0);

    EXPECT_EQ (presets.getAllPresets(), juce::StringArray ("Warm"));
    EXPECT_EQ (presetName(), "Warm");
}

TEST_F (PresetManagerTest, LoadRestoresParametersAndKeepsTheUnitAndTheFoundUnits)
{
    setParameter ("0", 100.0f);
    setParameter ("7", 3.0f);
    presets.savePreset ("Warm");

    setParameter ("0", 5.0f);
    setParameter ("7", 12.0f);
    state.setProperty (DEVICE_IP, "10.0.0.9", nullptr);
    addFoundUnit ("10.0.0.9", "ZN00000009");
    // Changing DEVICE_IP cleared the name that the save had set.
    EXPECT_EQ (presetName(), "");

    presets.loadPreset ("Warm");

    EXPECT_FLOAT_EQ (parameter ("0"), 100.0f);
    EXPECT_FLOAT_EQ (parameter ("7"), 3.0f);
    // The address and found-units entry set after the save survive the load unchanged.
    EXPECT_EQ (state[DEVICE_IP].toString(), "10.0.0.9");
    EXPECT_EQ (state.getChildWithName (DEVICE_IP_LIST).getChild (0)[SERIAL].toString(), "ZN00000009");
    EXPECT_EQ (presetName(), "Warm");
    EXPECT_EQ (presets.presetNameValue.toString(), "Warm");
}

TEST_F (PresetManagerTest, LoadKeepsEverythingThatDescribesThisMachineAndTheConnection)
{
    // A preset saved on another machine while a connection was being made.
    auto xml = state.createXml();
    // Every property a load must keep gets a different value in the file, so a load that copied
    // any of them would show.
    xml->setAttribute ("APPDATA_PATH", "/elsewhere/settings");
    xml->setAttribute ("DEVICE_NAME", "OTHER");
    xml->setAttribute ("HTTP_PORT", 9999);
    xml->setAttribute ("PLUGIN_INIT", 1);
    xml->setAttribute ("CONNECTION", 1);
    xml->setAttribute ("DEVICE_FINDER_SEARCHING", 0);
    xml->setAttribute ("DEVICE_PORT", 4711);
    xml->setAttribute ("UDP_CONNECTED", 1);
    xml->setAttribute ("SERIAL", "ZN99999999");
    xml->setAttribute ("DEVICE_IP", "10.9.9.9");
    xml->setAttribute ("UDP_JSON_DATA_KNOBS", "{\"knobs\":[]}");
    xml->setAttribute ("MOUSE_DRAG", 1);
    ASSERT_TRUE (xml->writeTo (fileOf ("Foreign")));

    state.setProperty (PLUGIN_INIT, false, nullptr);
    state.setProperty (CONNECTION, false, nullptr);
    state.setProperty (DEVICE_FINDER_SEARCHING, true, nullptr);
    state.setProperty (DEVICE_PORT, 0, nullptr);
    state.setProperty (SERIAL, "ZN00000001", nullptr);
    state.removeProperty (UDP_CONNECTED, nullptr);

    // Each listed property must come through the load exactly as before, including being absent:
    // UDP_CONNECTED was removed, so it must stay removed.
    const juce::Identifier kept[] = { DEVICE_IP, SERIAL, APPDATA_PATH, DEVICE_NAME, HTTP_PORT, PLUGIN_INIT,
                                      CONNECTION, DEVICE_FINDER_SEARCHING, DEVICE_PORT, UDP_CONNECTED,
                                      UDP_CONNECTION_REASON, SLAVE_CONNECTED_IP, UDP_JSON_DATA_KNOBS,
                                      UDP_JSON_DATA_COMP, MOUSE_DRAG };

    juce::NamedValueSet before;
    for (const auto& property : kept)
        if (state.hasProperty (property))
            before.set (property, state[property]);

    ASSERT_FALSE ((bool) state[MOUSE_DRAG]) << "a drag true in the file would hold off the unit's reports";

    presets.loadPreset ("Foreign");

    for (const auto& property : kept)
    {
        EXPECT_EQ (state.hasProperty (property), before.contains (property)) << property.toString();
        EXPECT_EQ (state[property].toString(), before[property].toString()) << property.toString();
    }

    EXPECT_EQ (presetName(), "Foreign");
}

TEST_F (PresetManagerTest, LoadKeepsTheFoundUnitsListThatTheDiscoveryFills)
{
    addFoundUnit ("10.0.0.5", "ZN00000005");
    presets.savePreset ("Warm");

    // A file that carries found units of its own, from another machine.
    auto xml = juce::parseXML (fileOf ("Warm"));
    // This copy of the file carries its own found-units list with a foreign entry.
    auto* foreignList = xml->createNewChildElement ("DEVICE_IP_LIST");
    auto* foreignUnit = foreignList->createNewChildElement ("DEVICE_IP");
    foreignUnit->setAttribute ("DEVICE_IP", "10.9.9.9");
    foreignUnit->setAttribute ("SERIAL", "ZN99999999");
    ASSERT_TRUE (xml->writeTo (fileOf ("Foreign")));

    // Captured before the loads, so the check can compare the list object itself and not just its
    // contents.
    const auto liveList = state.getChildWithName (DEVICE_IP_LIST);

    // Warm, then the file with its own list, then Warm again: after each load exactly one list
    // must remain.
    for (auto* name : { "Warm", "Foreign", "Warm" })
    {
        SCOPED_TRACE (name);
        presets.loadPreset (name);

        int lists = 0;
        for (const auto& child : state)
            lists += child.hasType (DEVICE_IP_LIST) ? 1 : 0;

        EXPECT_EQ (lists, 1);
        EXPECT_EQ (state.getChildWithName (DEVICE_IP_LIST), liveList) << "the very list object, not a copy";
    }

    // What the discovery writes into its list after the loads is what the state shows.
    juce::ValueTree unit (DEVICE_IP);
    unit.setProperty (DEVICE_IP, "10.0.0.6", nullptr);
    unit.setProperty (SERIAL, "ZN00000006", nullptr);
    // Copying a ValueTree copies a handle to the same tree, so changes made through this copy show
    // up in the state.
    auto discoveryList = liveList;
    discoveryList.removeAllChildren (nullptr);
    discoveryList.appendChild (unit, nullptr);

    const auto shown = state.getChildWithName (DEVICE_IP_LIST);
    ASSERT_EQ (shown.getNumChildren(), 1);
    EXPECT_EQ (shown.getChild (0)[SERIAL].toString(), "ZN00000006");
}

TEST_F (PresetManagerTest, ListsTheFilesWithTheExtensionDirectlyInTheFolder)
{
    const auto folder = presets.presetFolder;
    // a.b.fxb shows that only the final extension is stripped. The text file, the file in a
    // subfolder and the directory named Folder.fxb must all be left out.
    ASSERT_TRUE (folder.getChildFile ("a.b.fxb").replaceWithText ("<ZARNOV/>"));
    ASSERT_TRUE (folder.getChildFile ("notes.txt").replaceWithText ("x"));
    ASSERT_TRUE (folder.getChildFile ("sub/inner.fxb").create());
    ASSERT_TRUE (folder.getChildFile ("Folder.fxb").createDirectory());

    EXPECT_EQ (presets.getAllPresets(), juce::StringArray ("a.b"));
}

TEST_F (PresetManagerTest, DeleteRemovesTheFileAndClearsTheName)
{
    presets.savePreset ("Warm");
    presets.savePreset ("Cold");

    // Deleting a name that has no file leaves the current name alone.
    presets.deletePreset ("Missing");
    EXPECT_EQ (presetName(), "Cold");

    // Cold was saved last, so it stays the current name until deleting it clears the name.
    presets.deletePreset ("Cold");
    EXPECT_FALSE (fileOf ("Cold").exists());
    EXPECT_EQ (presetName(), "");
    EXPECT_EQ (presets.getAllPresets(), juce::StringArray ("Warm"));
}

TEST_F (PresetManagerTest, EmptyNamesDoNothing)
{
    presets.savePreset ("Warm");
    // Empty names write no file, load nothing, delete nothing and leave the name unchanged.
    presets.savePreset ("");
    presets.loadPreset ("");
    presets.deletePreset ("");

    EXPECT_EQ (presetName(), "Warm");
    EXPECT_EQ (presets.getAllPresets(), juce::StringArray ("Warm"));
}

TEST_F (PresetManagerTest, AChangeOfTheUnitsAddressClearsThePresetName)
{
    presets.savePreset ("Warm");
    addFoundUnit ("10.0.0.5", "ZN00000001");

    // An entry of the found-units list is not the unit in use.
    state.getChildWithName (DEVICE_IP_LIST).getChild (0).setProperty (DEVICE_IP, "10.0.0.6", nullptr);
    EXPECT_EQ (presetName(), "Warm");
    EXPECT_EQ (state[DEVICE_IP].toString(), "");

    // Only the state's own DEVICE_IP clears the name.
    state.setProperty (DEVICE_IP, "10.0.0.5", nullptr);
    EXPECT_EQ (presetName(), "");
    EXPECT_EQ (presets.presetNameValue.toString(), "");

    // Also after a load has replaced the state.
    presets.loadPreset ("Warm");
    // The address change still clears the name on the state that the load put in place.
    EXPECT_EQ (presetName(), "Warm");
    state.setProperty (DEVICE_IP, "", nullptr);
    EXPECT_EQ (presetName(), "");
}

TEST_F (PresetManagerTest, AFileThatIsNotXmlOrHasAnotherRootLeavesAValidState)
{
    setParameter ("0", 42.0f);
    ASSERT_TRUE (fileOf ("Broken").replaceWithText ("not xml at all"));

    // Text that does not parse leaves the parameters untouched and sets no name.
    presets.loadPreset ("Broken");
    EXPECT_FLOAT_EQ (parameter ("0"), 42.0f);
    EXPECT_EQ (presetName(), "");

    juce::XmlElement other ("SOMETHING_ELSE");
    auto* param = other.createNewChildElement ("PARAM");
    param->setAttribute ("id", "0");
    param->setAttribute ("value", 7.0);
    ASSERT_TRUE (other.writeTo (fileOf ("Other")));

    // A file with another root tag is still read for its parameters, and the state keeps its own
    // root type.
    presets.loadPreset ("Other");
    EXPECT_FLOAT_EQ (parameter ("0"), 7.0f);
    EXPECT_EQ (state.getType().toString(), "ZARNOV");
    EXPECT_EQ (presetName(), "Other");
}

TEST_F (PresetManagerTest, NamesThatLeaveTheFolderAreRefused)
{
    const auto outside = presets.presetFolder.getParentDirectory();
    const auto victim = outside.getChildFile ("victim.fxb");
    ASSERT_TRUE (victim.replaceWithText (processor.apvts.copyState().createXml()->toString()));
    const auto victimText = victim.loadFileAsString();
    setParameter ("0", 42.0f);

    // Relative escapes, separators of either kind, an absolute path, "." and "..": save, load and
    // delete must all do nothing for these. After each name the test checks the outside file,
    // parameter 0, the empty name and the empty folder.
    for (auto* name : { "../victim", "../../victim", "..", ".", "a/b", "sub\\x", "/tmp/victim", "./../victim" })
    {
        SCOPED_TRACE (name);
        presets.savePreset (name);
        presets.loadPreset (name);
        presets.deletePreset (name);

        EXPECT_EQ (victim.loadFileAsString(), victimText);
        EXPECT_FLOAT_EQ (parameter ("0"), 42.0f);
        EXPECT_EQ (presetName(), "");
        EXPECT_EQ (presets.presetFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        // Only victim.fxb may sit beside the preset folder.
        EXPECT_EQ (outside.getNumberOfChildFiles (juce::File::findFiles), 1);
    }

    // Dots inside a name are an ordinary part of it.
    presets.savePreset ("v1..2");
    EXPECT_TRUE (fileOf ("v1..2").existsAsFile());
}

TEST_F (PresetManagerTest, SavingOverAPresetThatCannotBeWrittenKeepsTheOldFile)
{
    presets.savePreset ("Warm");
    const auto oldText = fileOf ("Warm").loadFileAsString();
    setParameter ("0", 99.0f);

    {
        // While the size limit of 64 is in scope, the save of the changed state must fail without
        // touching the existing file.
        const TestSupport::FileSizeLimit diskFull (64);
        presets.savePreset ("Warm");
    }

    EXPECT_EQ (fileOf ("Warm").loadFileAsString(), oldText);
    // A single entry means no temporary or partial file is left beside the preset.
    EXPECT_EQ (presets.presetFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}
