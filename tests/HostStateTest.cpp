/*
 * Tests how the processor saves and restores host state. getStateInformation writes a tagged block
 * holding the whole state tree as single-line XML. setStateInformation checks the block's length,
 * magic and root tag before applying the direct PARAM children. Saving also writes a device
 * settings file listing the found units, but only when there are some and its text has changed.
 * The first fixture has no unit. The second starts a simulated unit and builds the processor
 * against its HTTP port, to check that a restore resends every parameter to a unit that answers
 * and briefly holds back the unit's own data. Several tests make the state calls from other
 * threads, against a busy message thread or while a host-held lock blocks it.
 */
#include "core/PluginProcessor.h"
#include "device/StateIdentifiers.h"
#include "simulated_unit/SimulatedUnit.h"
#include "support/FileSizeLimit.h"
#include "support/MessageLoop.h"
#include "support/ProcessorHelpers.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

using namespace StateIdentifiers;
using namespace TestSupport;

namespace
{
// The framework's tagged block: magic "VC2!", the text's length, the text, a zero byte.
juce::MemoryBlock blockOf (const juce::String& xmlText, int lengthField)
{
    juce::MemoryOutputStream out;
    // The magic goes first, then the length field; the length is taken from the caller, so
    // malformed headers can be built.
    out.writeInt (0x21324356);
    out.writeInt (lengthField);
    out.write (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
    // The trailing zero makes a block 9 bytes longer than its text: 4 for the magic, 4 for the
    // length and 1 for the zero.
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock blockOf (const juce::String& xmlText)
{
    // The well-formed length is the UTF-8 byte count, which differs from the character count for
    // non-ASCII text.
    return blockOf (xmlText, (int) xmlText.getNumBytesAsUTF8());
}

// The state that a saved block holds.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    // Callers assert the result against null, which is what getXmlFromBinary returns for a block
    // it cannot read.
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// The state that a host saves on a thread of its own.
std::unique_ptr<juce::XmlElement> savedOnAHostThread (juce::AudioProcessor& processor)
{
    juce::MemoryBlock saved;
    // The state call runs on a separate thread that is joined before parsing, so the message
    // thread never makes the call itself.
    std::thread host ([&]
                      { processor.getStateInformation (saved); });
    host.join();
    return xmlOf (saved);
}

class HostStateTest : public testing::Test
{
protected:
    TemporaryHome home;
    // A default member initialiser built after home, so each test starts with a fresh processor
    // inside the temporary home.
    std::unique_ptr<VRN::PluginProcessor> processor = std::make_unique<VRN::PluginProcessor>();

    juce::ValueTree& state() { return processor->apvts.state; }

    void setParameter (const juce::String& id, float value)
    {
        auto* parameter = processor->apvts.getParameter (id);
        // convertTo0to1 maps the real value into the normalised range that setValueNotifyingHost
        // expects.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float parameter (const juce::String& id) const { return processor->apvts.getRawParameterValue (id)->load(); }

    void restore (const juce::MemoryBlock& block) { processor->setStateInformation (block.getData(), (int) block.getSize()); }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        return block;
    }

    // Appends a found-unit node under DEVICE_IP_LIST, creating the list on first use; this is the
    // list that the settings file holds.
    void addFoundUnit (const juce::String& address, const juce::String& serial)
    {
        juce::ValueTree unit (DEVICE_IP);
        unit.setProperty (DEVICE_IP, address, nullptr);
        unit.setProperty (SERIAL, serial, nullptr);
        state().getOrCreateChildWithName (DEVICE_IP_LIST, nullptr).appendChild (unit, nullptr);
    }

    // The file's folder is read from the APPDATA_PATH property of the state, wherever the
    // processor set it.
    juce::File settingsFile() { return juce::File (state()[APPDATA_PATH].toString()).getChildFile ("device_settings.xml"); }
};
} // namespace

TEST_F (HostStateTest, SavedBlockIsTheTaggedXmlOfTheWholeState)
{
    state().setProperty (SERIAL, "ZN00000007", nullptr);
    setParameter ("0", 100.0f);

    const auto block = save();
    // More than the 8 header bytes plus the trailing zero.
    ASSERT_GT (block.getSize(), 9u);

    const auto* bytes = static_cast<const char*> (block.getData());
    EXPECT_EQ (std::string (bytes, 4), "VC2!");
    // The length field counts only the XML text: the block's size minus 9.
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // The text starts after the 8 header bytes and ends at the trailing zero.
    const juce::String text (juce::CharPointer_UTF8 (bytes + 8));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The saved XML must hold no line breaks at all.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "ZARNOV");
    EXPECT_EQ (xml->getStringAttribute ("SERIAL"), "ZN00000007");
    EXPECT_EQ (xml->getStringAttribute ("DEVICE_VRN_TYPE"), "ZARNOV");
    // Each parameter is a child element carrying id and value attributes.
    EXPECT_EQ (xml->getChildByAttribute ("id", "0")->getDoubleAttribute ("value"), 100.0);
}

TEST_F (HostStateTest, RoundTripIntoANewProcessorBringsBackParametersAndTheUnitToPrefer)
{
    state().setProperty (SERIAL, "ZN00000007", nullptr);
    setParameter ("0", 12.345f);
    setParameter ("10", 7.5f);
    setParameter ("14", 1.0f);
    setParameter ("6", 13.0f);
    setParameter ("7", 2.0f);
    const auto block = save();

    processor = std::make_unique<VRN::PluginProcessor>();
    restore (block);

    // 12.345 snapped to a step of 0.01 gives 12.35.
    EXPECT_FLOAT_EQ (parameter ("0"), 12.35f) << "snapped to the step of 0.01";
    EXPECT_FLOAT_EQ (parameter ("10"), 7.5f);
    EXPECT_FLOAT_EQ (parameter ("14"), 1.0f);
    EXPECT_FLOAT_EQ (parameter ("6"), 13.0f);
    EXPECT_FLOAT_EQ (parameter ("7"), 2.0f);
    EXPECT_EQ (processor->getSavedSerial(), "ZN00000007");
    // The serial is kept as the one to prefer and not written into the live tree, whose SERIAL
    // stays empty in the new processor.
    EXPECT_EQ (state()[SERIAL].toString(), "") << "the state tree itself is not replaced";
}

TEST_F (HostStateTest, BlocksThatFailACheckChangeNothing)
{
    // A valid first restore sets the preferred serial, so each failing case can be checked against
    // it.
    restore (blockOf ("<ZARNOV SERIAL=\"KEEP\"/>"));
    setParameter ("0", 42.0f);
    // A legacy property that a successful restore would move into a parameter, so it must survive
    // every failing case.
    state().setProperty (BRIGHTNESS_SCREEN_LED, 3, nullptr);
    const auto valid = R"(<ZARNOV SERIAL="NEW"><PARAM id="0" value="1"/></ZARNOV>)";

    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
    };

    auto wrongMagic = blockOf (valid);
    // Only the first magic byte is corrupted, while the length and text stay valid.
    static_cast<char*> (wrongMagic.getData())[0] = 'X';

    // Each case breaks a single check: a block too short for its text, a length of 0 or below,
    // wrong magic, text that is not XML, or a different root tag, even one differing only in case.
    const Case cases[] = {
        { "eight bytes", juce::MemoryBlock (blockOf (valid).getData(), 8) },
        { "length 0", blockOf (valid, 0) },
        { "negative length", blockOf (valid, -5) },
        { "wrong magic", wrongMagic },
        { "not XML", blockOf ("this is no XML") },
        { "another product's root", blockOf (R"(<OTHER SERIAL="NEW"><PARAM id="0" value="1"/></OTHER>)") },
        { "root in other case", blockOf (R"(<zarnov SERIAL="NEW"><PARAM id="0" value="1"/></zarnov>)") },
    };

    for (const auto& c : cases)
    {
        restore (c.block);
        EXPECT_FLOAT_EQ (parameter ("0"), 42.0f) << c.what;
        EXPECT_EQ (processor->getSavedSerial(), "KEEP") << c.what;
        EXPECT_TRUE (state().hasProperty (BRIGHTNESS_SCREEN_LED)) << c.what;
    }

    // A null pointer with zero size is ignored as well.
    processor->setStateInformation (nullptr, 0);
    EXPECT_EQ (processor->getSavedSerial(), "KEEP");
}

TEST_F (HostStateTest, ALengthBeyondTheDataReadsTheBytesPresent)
{
    const juce::String text (R"(<ZARNOV SERIAL="ZN00000003"><PARAM id="1" value="9"/></ZARNOV>)");
    // A length field 1000 bytes past the data: the restore still reads the bytes that are present.
    restore (blockOf (text, (int) text.length() + 1000));

    EXPECT_FLOAT_EQ (parameter ("1"), 9.0f);
    EXPECT_EQ (processor->getSavedSerial(), "ZN00000003");
}

TEST_F (HostStateTest, AValidBlockWithoutSerialEmptiesTheUnitToPrefer)
{
    restore (blockOf ("<ZARNOV SERIAL=\"ZN00000003\"/>"));
    // A valid block without SERIAL clears the earlier preference instead of keeping it.
    restore (blockOf ("<ZARNOV/>"));
    EXPECT_EQ (processor->getSavedSerial(), "");
}

TEST_F (HostStateTest, ParamElementsAreCheckedClampedAndSnapped)
{
    // Non-zero starting values, so that a reset to 0 can be told apart from a value that was kept.
    setParameter ("6", 5.0f);
    setParameter ("7", 5.0f);
    setParameter ("2", 5.0f);

    restore (blockOf (R"(<ZARNOV>
        <PARAM id="4" value="100"/>
        <PARAM id="" value="100"/>
        <PARAM id="0" value="300"/>
        <PARAM id="10" value="12"/>
        <PARAM id="6"/>
        <PARAM id="7" value="abc"/>
        <PARAM id="1" value="-3"/>
        <PARAM id="3" value="17.5 dB"/>
        <PARAM id="14" value="0.7"/>
        <OTHER><PARAM id="2" value="99"/></OTHER>
      </ZARNOV>)"));

    // 300 is clamped to knob 0's top of 255.
    EXPECT_FLOAT_EQ (parameter ("0"), 255.0f);
    // Mode's 12 is clamped to 10.
    EXPECT_FLOAT_EQ (parameter ("10"), 10.0f);
    // A PARAM without a value sets 0, and so does the non-numeric "abc" below.
    EXPECT_FLOAT_EQ (parameter ("6"), 0.0f);
    EXPECT_FLOAT_EQ (parameter ("7"), 0.0f);
    // -3 is clamped to 0.
    EXPECT_FLOAT_EQ (parameter ("1"), 0.0f);
    // The leading number of "17.5 dB" is taken.
    EXPECT_FLOAT_EQ (parameter ("3"), 17.5f);
    // 0.7 snaps to 1 on this parameter.
    EXPECT_FLOAT_EQ (parameter ("14"), 1.0f);
    EXPECT_FLOAT_EQ (parameter ("2"), 5.0f) << "only direct children are read";
}

TEST_F (HostStateTest, LegacyPropertiesOfTheLiveStateMoveIntoTheirParameters)
{
    // Legacy properties on the live tree, one stored as a number and one as text.
    state().setProperty (BRIGHTNESS_SCREEN_LED, 12, nullptr);
    state().setProperty (METER_IMAGE_INDEX, "17", nullptr);

    // The block's own values lose against the live legacy properties; its root attributes are not migrated.
    restore (blockOf (R"(<ZARNOV BRIGHTNESS_SCREEN_LED="1"><PARAM id="7" value="3"/><PARAM id="6" value="4"/></ZARNOV>)"));

    // The live legacy values win over the block: 12 over 3 for knob 7, and "17" over 4 for knob 6.
    // Both properties are then removed from the tree.
    EXPECT_FLOAT_EQ (parameter ("7"), 12.0f);
    EXPECT_FLOAT_EQ (parameter ("6"), 17.0f);
    EXPECT_FALSE (state().hasProperty (BRIGHTNESS_SCREEN_LED));
    EXPECT_FALSE (state().hasProperty (METER_IMAGE_INDEX));

    restore (blockOf (R"(<ZARNOV BRIGHTNESS_SCREEN_LED="1"><PARAM id="7" value="3"/></ZARNOV>)"));
    // With the live property gone the block's own 3 applies, and the root attribute of the same
    // name is not moved into the tree.
    EXPECT_FLOAT_EQ (parameter ("7"), 3.0f);
    EXPECT_FALSE (state().hasProperty (BRIGHTNESS_SCREEN_LED));

    state().setProperty (BRIGHTNESS_SCREEN_LED, 99, nullptr);
    restore (blockOf ("<ZARNOV/>"));
    // 99 migrated on this restore is clamped to 15, the top of knob 7's range.
    EXPECT_FLOAT_EQ (parameter ("7"), 15.0f) << "clamped to the range";
}

TEST_F (HostStateTest, DeviceSettingsFileIsWrittenOnlyWithFoundUnits)
{
    const auto folder = juce::File (state()[APPDATA_PATH].toString());
    // The folder is a fixed app-data path under the temporary home.
    ASSERT_TRUE (folder.getFullPathName().endsWith ("Varnholt/Zarnovik"));

    save();
    // Without found units a save creates not even the folder.
    EXPECT_FALSE (folder.exists()) << "nothing is written without found units";

    addFoundUnit ("10.0.0.5", "ZN00000005");
    addFoundUnit ("10.0.0.6", "ZN00000006");
    state().setProperty (DEVICE_IP, "10.0.0.6", nullptr);
    save();

    const auto text = settingsFile().loadFileAsString();
    // Unlike the block, this file has line breaks, and its root carries DEVICE_IP and SERIAL as
    // attributes.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VRNState DEVICE_IP=\"10.0.0.6\" SERIAL=\"\">"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VRNState");
    // The found-unit list is the file's only child: parameters are not written here.
    EXPECT_EQ (xml->getNumChildElements(), 1);
    const auto* list = xml->getChildByName ("DEVICE_IP_LIST");
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->getNumChildElements(), 2);
    EXPECT_EQ (list->getChildElement (1)->getStringAttribute ("SERIAL"), "ZN00000006");

    state().setProperty (SERIAL, "ZN00000006", nullptr);
    save();
    EXPECT_EQ (juce::parseXML (settingsFile())->getStringAttribute ("SERIAL"), "ZN00000006");
    // After another save with a new serial, the folder holds exactly one entry, the settings file.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (HostStateTest, AFailedSettingsWriteKeepsTheOldFileAndTheBlock)
{
    addFoundUnit ("10.0.0.5", "ZN00000005");
    save();
    const auto oldText = settingsFile().loadFileAsString();

    // Twenty more units make the new file longer than the old one.
    for (int i = 0; i < 20; ++i)
        addFoundUnit ("10.0.1." + juce::String (i), "ZN000001" + juce::String (i).paddedLeft ('0', 2));

    juce::MemoryBlock block;
    {
        // Caps file writes at 10 bytes above the old text while in scope, so the grown file cannot
        // be written.
        const FileSizeLimit diskFull ((rlim_t) oldText.length() + 10);
        block = save();
    }

    // The failed write leaves the old file untouched, and the save still returns a full block.
    EXPECT_EQ (settingsFile().loadFileAsString(), oldText);
    EXPECT_GT (block.getSize(), 9u);
}

TEST_F (HostStateTest, RestoreWithoutAUnitKeepsItsValuesForTheNextUnitAndLetsTheMetersThrough)
{
    // PLUGIN_INIT starts cleared, so a restore without a unit must not set it.
    state().setProperty (PLUGIN_INIT, false, nullptr);
    restore (blockOf (R"(<ZARNOV><PARAM id="0" value="50"/></ZARNOV>)"));

    EXPECT_FLOAT_EQ (parameter ("0"), 50.0f);
    EXPECT_FALSE ((bool) state()[PLUGIN_INIT]) << "no unit in use, none checked";

    // The restored values wait to be sent whole to the next unit: knob reports
    // that arrive before it is applied would replace them. The meters still move.
    state().setProperty (UDP_JSON_DATA_KNOBS, R"({"knobs": [[7, 0, 0, 0, 0]]})", nullptr);
    // Meter data written after the knob report: the knob report is held back, but COMP takes the
    // 70.
    state().setProperty (UDP_JSON_DATA_COMP, R"({"comp": [40, 70]})", nullptr);

    // Knob 0 keeps the restored 50 despite the unit's report of 7.
    EXPECT_FLOAT_EQ (parameter ("0"), 50.0f);
    EXPECT_EQ ((int) state()[COMP], 70) << "the restore is over: the unit's data is taken again";
}

TEST_F (HostStateTest, HostThreadsSaveAndRestoreWhileTheMessageThreadWritesTheTree)
{
    const auto block = save();
    std::atomic<bool> done { false };

    // Forty save-and-restore rounds on a host thread, while the loop below writes meter data and
    // found units on the message thread.
    std::thread host ([&]
                      {
        for (int i = 0; i < 40; ++i)
        {
            juce::MemoryBlock saved;
            processor->getStateInformation (saved);
            processor->setStateInformation (block.getData(), (int) block.getSize());
        }

        done = true; });

    // The unit's meter data, as the message thread writes it while the host saves.
    for (int i = 0; ! done; ++i)
    {
        // i % 40 gives the meter text a new value on most passes, so it keeps changing.
        processor->processDeviceJson ("{\"comp\": [" + juce::String (i % 40) + ", 3]}", state()[DEVICE_IP].toString());
        // Each pass appends one more found unit, cycling through 200 addresses, so the list keeps
        // growing during the saves.
        addFoundUnit ("10.0.0." + juce::String (i % 200), "ZN00000001");
        // One millisecond of message loop per pass lets calls posted from either thread run.
        runMessageLoopFor (1);
    }

    host.join();
    // Lets calls posted by the last restores finish before the final checks.
    runMessageLoopFor (50);

    // What the host saved last, and the settings file, are whole and name the
    // same found units. (The processor's own discovery may have emptied the list
    // meanwhile, which writes no file: one more unit is found just before.)
    addFoundUnit ("10.0.1.1", "ZN00000002");
    juce::MemoryBlock last;
    processor->getStateInformation (last);
    const auto xml = xmlOf (last);
    ASSERT_NE (xml, nullptr);
    // The saved XML has as many children as the live tree, so nothing was lost between the
    // threads.
    EXPECT_EQ (xml->getNumChildElements(), state().getNumChildren());
    EXPECT_FLOAT_EQ ((float) xml->getChildByAttribute ("id", "0")->getDoubleAttribute ("value"), parameter ("0"));

    const auto settings = juce::parseXML (settingsFile());
    ASSERT_NE (settings, nullptr);
    ASSERT_NE (settings->getChildByName ("DEVICE_IP_LIST"), nullptr);
    ASSERT_NE (xml->getChildByName ("DEVICE_IP_LIST"), nullptr);
    // The settings file and the block must list the same number of found units.
    EXPECT_EQ (settings->getChildByName ("DEVICE_IP_LIST")->getNumChildElements(),
               xml->getChildByName ("DEVICE_IP_LIST")->getNumChildElements());
}

TEST_F (HostStateTest, StateCallsFromAHostThreadThatHoldsItsOwnLockNeverWaitForTheMessageThread)
{
    setParameter ("0", 42.0f);
    const auto block = blockOf (R"(<ZARNOV SERIAL="ZN00000009"><PARAM id="0" value="77"/></ZARNOV>)");

    std::mutex hostLock;
    std::atomic<bool> holding { false }, finished { false };
    juce::MemoryBlock saved;

    // A host's worker thread saves and restores under the host's lock for this plug-in...
    std::thread host ([&]
                      {
        // The host thread holds its lock for both state calls.
        const std::lock_guard<std::mutex> held (hostLock);
        holding = true;
        processor->getStateInformation (saved);
        processor->setStateInformation (block.getData(), (int) block.getSize());
        finished = true; });

    // Waits until the lock is really held, so the try_lock below contends with it.
    while (! holding)
        std::this_thread::yield();

    // ...while the message thread needs that lock, as a host's idle call into the editor does.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (1);
    bool messageThreadGotTheLock = false;

    // Polls for up to a second without running the message loop: the lock frees in time only if
    // both state calls finish without it.
    while (! (messageThreadGotTheLock = hostLock.try_lock()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    if (messageThreadGotTheLock)
        hostLock.unlock();

    // The message loop is run afterwards, so posted work can finish and the host thread can end
    // even if it did wait.
    while (! finished)
        runMessageLoopFor (10);

    host.join();
    EXPECT_TRUE (messageThreadGotTheLock) << "the state calls waited for the message thread";

    const auto xml = xmlOf (saved);
    ASSERT_NE (xml, nullptr);
    // The save ran before the restore and so saw the current 42, not the block's 77.
    EXPECT_EQ (xml->getChildByAttribute ("id", "0")->getDoubleAttribute ("value"), 42.0) << "the parameters as they are now";
    EXPECT_FLOAT_EQ (parameter ("0"), 77.0f) << "restored before the call returned";
    EXPECT_EQ (processor->getSavedSerial(), "ZN00000009");
}

TEST_F (HostStateTest, AHostThreadThatSavesBeforeTheMessageLoopRanGetsTheWholeState)
{
    // A fresh processor whose posted calls the message loop has not run yet.
    processor = std::make_unique<VRN::PluginProcessor>();
    const auto xml = savedOnAHostThread (*processor);
    ASSERT_NE (xml, nullptr);
    // Even so, the host thread's save carries the tree's root properties.
    EXPECT_EQ (xml->getStringAttribute ("DEVICE_NAME"), "ZARNOV");
    EXPECT_EQ (xml->getStringAttribute ("APPDATA_PATH"), state()[APPDATA_PATH].toString());
    EXPECT_TRUE (xml->hasAttribute ("CONNECTION"));
}

TEST_F (HostStateTest, WhileNoUnitIsConnectedTheSavedStateNamesTheUnitStillPreferred)
{
    // A unit identified once, then lost; the project prefers another.
    state().setProperty (SERIAL, "ZN00000007", nullptr);
    // The restore sets a preferred serial that differs from the one on the tree, and with no unit
    // connected the save must report the preference.
    restore (blockOf (R"(<ZARNOV SERIAL="ZN00000021"/>)"));

    const auto saved = save();
    const auto xml = xmlOf (saved);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("SERIAL"), "ZN00000021");

    processor = std::make_unique<VRN::PluginProcessor>();
    restore (saved);
    EXPECT_EQ (processor->getSavedSerial(), "ZN00000021");
}

TEST_F (HostStateTest, TheSettingsFileIsWrittenOnlyWhenWhatItSaysChanges)
{
    addFoundUnit ("10.0.0.5", "ZN00000005");
    save();
    ASSERT_TRUE (settingsFile().existsAsFile());

    const juce::Time longAgo (2001, 0, 1, 0, 0);
    // The file is back-dated, so a rewrite shows up as a new modification time.
    ASSERT_TRUE (settingsFile().setLastModificationTime (longAgo));

    // A parameter change and two saves alter only the block and leave the file's text as it was.
    setParameter ("0", 12.0f);
    save();
    save();
    EXPECT_EQ (settingsFile().getLastModificationTime(), longAgo) << "nothing in the file changed";

    addFoundUnit ("10.0.0.6", "ZN00000006");
    save();
    EXPECT_NE (settingsFile().getLastModificationTime(), longAgo);
    EXPECT_TRUE (settingsFile().loadFileAsString().contains ("ZN00000006"));

    // A file that someone removed is written again.
    ASSERT_TRUE (settingsFile().deleteFile());
    // A save with the file deleted writes it again, although its text did not change.
    save();
    EXPECT_TRUE (settingsFile().existsAsFile());
}

//==============================================================================
namespace
{
class HostStateWithUnitTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The port variable is set only around construction, so the processor reads it then.
        ASSERT_TRUE (unit.start()) << "cannot listen on " << unit.address();
        ::setenv ("VRN_DEVICE_HTTP_PORT", std::to_string (unit.httpPort()).c_str(), 1);
        processor = std::make_unique<VRN::PluginProcessor>();
        ::unsetenv ("VRN_DEVICE_HTTP_PORT");
    }

    // The state as a connection to the unit leaves it, its knobs adopted.
    void showConnected()
    {
        auto& state = processor->apvts.state;
        state.setProperty (DEVICE_IP, juce::String (unit.address()), nullptr);
        state.setProperty (SERIAL, juce::String (unit.config().serial), nullptr);
        state.setProperty (DEVICE_PORT, 5000, nullptr);
        state.setProperty (CONNECTION, true, nullptr);
        state.setProperty (PLUGIN_INIT, false, nullptr);
        // currentIp is set directly, as a finished connection would leave it, without any network
        // exchange.
        processor->currentIp = unit.address();
    }

    TemporaryHome home;
    SimulatedUnit unit;
    std::unique_ptr<VRN::PluginProcessor> processor;
};
} // namespace

TEST_F (HostStateWithUnitTest, RestoreWhileConnectedSendsEveryParameterAndIgnoresTheUnitForAMoment)
{
    auto& state = processor->apvts.state;
    const juce::String address (unit.address());
    showConnected();

    const auto block = [&]
    {
        const juce::String text (R"(<ZARNOV><PARAM id="0" value="100"/><PARAM id="7" value="3"/></ZARNOV>)");
        return blockOf (text);
    }();
    processor->setStateInformation (block.getData(), (int) block.getSize());

    // A restore while connected checks the unit at the address, which sets PLUGIN_INIT.
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return (bool) state[PLUGIN_INIT]; },
                                      3000))
        << "the unit at the address is the right one";

    // Both restored values reach the unit.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return unit.knobs().get (0).value == 100.0 && unit.knobs().get (7).value == 3.0; },
                                      3000));
    runMessageLoopFor (100);

    std::set<std::string> sentIds;
    // Gathers the ids from every /knob? request, since one request can carry several id/value
    // pairs.
    for (const auto& path : knobRequestsTo (unit))
        for (const auto& [id, value] : knobPairsOf (path))
            sentIds.insert (id);
    EXPECT_EQ (sentIds.size(), 20u) << "all parameters are sent, not only the changed ones";

    // A report of 7 right after the resend is ignored, and knob 0 stays at 100.
    processor->processDeviceJson (R"({"knobs": [[7, 0, 0, 0, 0]]})", address);
    EXPECT_FLOAT_EQ (processor->apvts.getRawParameterValue ("0")->load(), 100.0f) << "the unit's data is ignored right after";

    // 1600 ms passes the pause after the resend, after which the same report is taken.
    runMessageLoopFor (1600);
    processor->processDeviceJson (R"({"knobs": [[7, 0, 0, 0, 0]]})", address);
    EXPECT_FLOAT_EQ (processor->apvts.getRawParameterValue ("0")->load(), 7.0f);
}

TEST_F (HostStateWithUnitTest, ARestoreReturnsAtOnceWhileTheUnitInUseHasGoneSilent)
{
    showConnected();

    // The unit takes connections and never answers: its check would wait for seconds.
    unit.setFault (UnitFault::acceptAndNeverAnswer);
    const auto block = hostStateWith ({}, { { "0", 42.0 } });
    const auto start = juce::Time::getMillisecondCounterHiRes();
    processor->setStateInformation (block.getData(), (int) block.getSize());
    const auto tookMs = juce::Time::getMillisecondCounterHiRes() - start;

    // The restore must return within a second, although the check of the silent unit cannot finish
    // in that time.
    EXPECT_LT (tookMs, 1000.0) << "a host restoring on its message thread waits on the network";
    EXPECT_FLOAT_EQ (processor->apvts.getRawParameterValue ("0")->load(), 42.0f);
}

// The restore's check of the unit in use decides where the values go: to the
// unit at once, or, when no unit answers at its address, to the next unit that
// the reconnect logic applies, the unit being counted gone at once.
TEST_F (HostStateWithUnitTest, ARestoreSendsAtOnceOnlyWhileAUnitAnswersAtTheAddressInUse)
{
    struct Case
    {
        const char* what;
        UnitFault fault;
        const char* serialInUse;
        bool sentAtOnce;
    };

    // A unit answering at the address, even with another serial, gets the full resend. Refused
    // connections, an accepted connection that is never answered, or a short info page count the
    // unit gone.
    const Case cases[] = {
        { "the unit in use answers", UnitFault::none, "ZN00000001", true },
        { "another unit of the model answers there", UnitFault::none, "ZN00000077", true },
        { "nothing takes the connection", UnitFault::refuseConnections, "ZN00000001", false },
        { "the connection is taken and never answered", UnitFault::acceptAndNeverAnswer, "ZN00000001", false },
        { "a page that no unit gives", UnitFault::shortDinfo, "ZN00000001", false },
    };

    ASSERT_EQ (unit.config().serial, "ZN00000001");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Connected by an attempt of its own, whose result is applied before the
        // unit changes: nothing of the network is on its way any more.
        HttpPortEnvironment port (unit.httpPort());
        processor = std::make_unique<VRN::PluginProcessor>();
        auto& state = processor->apvts.state;
        state.setProperty (DEVICE_IP, juce::String (unit.address()), nullptr);
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return processor->currentIp == juce::String (unit.address()) && (bool) state[CONNECTION]; },
                                          10000));
        state.setProperty (SERIAL, c.serialInUse, nullptr);
        // Clears the recorded requests, so that only sends after the restore are counted.
        unit.clearRequests();
        unit.setFault (c.fault);

        const auto block = hostStateWith ({}, { { "0", 42.0 } });
        processor->setStateInformation (block.getData(), (int) block.getSize());

        // The restored change itself goes out as any change does; the full resend sends all twenty.
        const auto resent = [&]
        {
            std::set<std::string> ids;

            for (const auto& path : knobRequestsTo (unit))
                for (const auto& [id, value] : knobPairsOf (path))
                    ids.insert (id);

            return ids.size() == 20;
        };

        // Gone means CONNECTION has cleared and currentIp is empty.
        const auto countedGone = [&] { return ! (bool) state[CONNECTION] && processor->currentIp.isEmpty(); };
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return resent() || countedGone(); },
                                          10000));
        runMessageLoopFor (100);

        // Each case has exactly one outcome: a resend of all twenty ids, or the unit counted gone.
        EXPECT_EQ (resent(), c.sentAtOnce);
        EXPECT_EQ (countedGone(), ! c.sentAtOnce);
        unit.setFault (UnitFault::none);
        // Reset before the next pass, which builds its own processor with the next case's fault.
        processor.reset();
    }
}

TEST_F (HostStateWithUnitTest, AUnitThatTakesTheConnectionIsTheOneTheSavedStateNames)
{
    auto& state = processor->apvts.state;
    const juce::String serial (unit.config().serial);
    // The block prefers a serial other than the unit's.
    const auto block = hostStateWith ("ZN00000021", {});
    processor->setStateInformation (block.getData(), (int) block.getSize());

    state.setProperty (DEVICE_IP, juce::String (unit.address()), nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return (bool) state[CONNECTION] && processor->currentIp.isNotEmpty(); },
                                      10000));

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    const auto xml = xmlOf (saved);
    ASSERT_NE (xml, nullptr);
    // Once a unit takes the connection, its own serial is saved, not the one the block preferred.
    EXPECT_EQ (xml->getStringAttribute ("SERIAL"), serial);
}

TEST_F (HostStateWithUnitTest, AHostThreadSavesWhatTheMessageThreadChangedBesidesTheParameters)
{
    auto& state = processor->apvts.state;
    const juce::String serial (unit.config().serial);

    // Everything posted until now runs, the copy that a change asked for among it.
    const auto runPostedCalls = []
    { ASSERT_TRUE (runCallsPostedSoFar()); };

    // Parameters are read live by a saving host thread; everything else it takes
    // from the copy that the message thread makes after a change.
    const struct
    {
        const char* what;
        std::function<void()> change;
        std::function<bool (const juce::XmlElement&)> isSaved;
    } cases[] = {
        { "the serial of a unit that took the connection",
          [&]
          {
              state.setProperty (DEVICE_IP, juce::String (unit.address()), nullptr);
              ASSERT_TRUE (runMessageLoopUntil ([&]
                                                { return (bool) state[CONNECTION] && processor->currentIp.isNotEmpty(); },
                                                10000));
          },
          [&] (const juce::XmlElement& xml) { return xml.getStringAttribute ("SERIAL") == serial; } },
        { "a unit found after a preset was loaded, which replaces the tree",
          [&]
          {
              processor->presetManager->savePreset ("Bus");
              processor->presetManager->loadPreset ("Bus");

              // The copy that the load asked for is made first: the unit found next
              // must ask for one of its own, from the tree that replaced the old one.
              runPostedCalls();

              juce::ValueTree found (DEVICE_IP);
              found.setProperty (DEVICE_IP, "10.0.0.7", nullptr);
              found.setProperty (SERIAL, "ZN00000007", nullptr);
              state.getOrCreateChildWithName (DEVICE_IP_LIST, nullptr).appendChild (found, nullptr);
          },
          [] (const juce::XmlElement& xml)
          {
              const auto* list = xml.getChildByName ("DEVICE_IP_LIST");
              return list != nullptr && list->getChildByAttribute ("SERIAL", "ZN00000007") != nullptr;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each change is followed by running the posted calls, so the copy exists before the host
        // thread saves.
        c.change();
        runPostedCalls();

        const auto xml = savedOnAHostThread (*processor);
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (c.isSaved (*xml)) << "saved: " << xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }
}

TEST_F (HostStateWithUnitTest, TheUnitsDataCannotUndoARestoreFromAHostThreadBeforeItsResend)
{
    auto& state = processor->apvts.state;
    showConnected();

    // With the unit's knobs adopted, the restored values on their way are
    // guarded too, so that row passes on the guard alone; right after a
    // connection (PLUGIN_INIT) nothing is queued that could be guarded, and only
    // holding the unit's data until the resend keeps the restored value.
    const struct
    {
        bool knobsAdopted;
        double restored;
    } cases[] = { { true, 100.0 }, { false, 120.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.knobsAdopted ? "knobs adopted" : "knobs not yet adopted");
        runMessageLoopFor (1600); // past the pause after the previous resend
        // Clearing the knob text makes the report set below a changed text.
        state.setProperty (UDP_JSON_DATA_KNOBS, juce::String(), nullptr);
        // PLUGIN_INIT is set to the opposite of knobsAdopted, which selects the case.
        state.setProperty (PLUGIN_INIT, ! c.knobsAdopted, nullptr);

        const auto block = hostStateWith ({}, { { "0", c.restored } });
        // The restore runs on a host thread and is joined, so the message thread has not handled
        // it yet.
        std::thread host ([&]
                          { processor->setStateInformation (block.getData(), (int) block.getSize()); });
        host.join();
        EXPECT_FLOAT_EQ (processor->apvts.getRawParameterValue ("0")->load(), (float) c.restored);

        // The unit's older report arrives before the message thread has taken up the
        // restore (a text of its own each time: only a changed text is taken).
        state.setProperty (UDP_JSON_DATA_KNOBS, "{\"knobs\": [[7, " + juce::String (c.restored) + ", 0, 0, 0]]}", nullptr);
        // Knob 0 must still hold the restored value, not the report's 7.
        EXPECT_FLOAT_EQ (processor->apvts.getRawParameterValue ("0")->load(), (float) c.restored);

        // The resend must then bring the restored value to the unit.
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          { return unit.knobs().get (0).value == c.restored; },
                                          3000))
            << "the unit receives the restored value";
        EXPECT_FLOAT_EQ (processor->apvts.getRawParameterValue ("0")->load(), (float) c.restored);
    }
}
