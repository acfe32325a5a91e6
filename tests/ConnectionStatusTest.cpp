/*
 * Checks ConnectionStatus, which turns the root's DEVICE_FINDER_SEARCHING, DEVICE_IP, CONNECTION,
 * UDP_CONNECTED and UDP_CONNECTION_REASON into a state number and a text, and checks modeText for
 * the Mode value passed alongside. The rows of FirstMatchingRowDecides are tried in order and the
 * first that matches decides, with isConnected true only in the data-flowing row.
 */
#include "editor/ZNVEditor/ConnectionStatus.h"
#include "device/StateIdentifiers.h"

#include <gtest/gtest.h>

using namespace StateIdentifiers;

namespace
{
// One row: the five root properties to set, then the expected state, text and isConnected result.
struct StatusCase
{
    const char* what;
    bool searching;
    const char* address;
    bool connection;
    bool udpConnected;
    const char* reason;
    int state;
    const char* text;
    bool connected;
};

juce::ValueTree makeRoot (const StatusCase& c)
{
    juce::ValueTree root ("ZARNOV");
    root.setProperty (DEVICE_FINDER_SEARCHING, c.searching, nullptr);
    root.setProperty (DEVICE_IP, c.address, nullptr);
    root.setProperty (CONNECTION, c.connection, nullptr);
    root.setProperty (UDP_CONNECTED, c.udpConnected, nullptr);
    root.setProperty (UDP_CONNECTION_REASON, c.reason, nullptr);
    return root;
}
} // namespace

TEST (ConnectionStatus, FirstMatchingRowDecides)
{
    // Each row makes every row above it false, so it tests only its own condition. A blank address
    // counts as none, and when no data arrives a non-empty UDP_CONNECTION_REASON replaces the
    // default text.
    const StatusCase cases[] = {
        { "searching beats everything", true, "10.0.0.2", true, true, "", 1, "Searching\xe2\x80\xa6", false },
        { "no address", false, "", true, true, "", 2, "No device found", false },
        { "blanks are no address", false, "   ", true, true, "", 2, "No device found", false },
        { "not connected", false, "10.0.0.2", false, true, "", 2, "Device unreachable", false },
        { "no data, no reason", false, "10.0.0.2", true, false, "", 2, "No data from device", false },
        { "no data, receiver's reason", false, "10.0.0.2", true, false, "Invalid IP or Port", 2, "Invalid IP or Port", false },
        { "no data, thread ended", false, "10.0.0.2", true, false, "Thread was exited", 2, "Thread was exited", false },
        { "data flowing", false, "10.0.0.2", true, true, "Receiving data", 0, "Mode 3: Firm 4:1", true },
    };

    for (const auto& c : cases)
    {
        const auto root = makeRoot (c);
        // Mode 3.0 is passed, so the normal row's text comes from modeText.
        const auto status = ConnectionStatus::fromState (root, 3.0f);
        EXPECT_EQ (status.state, c.state) << c.what;
        // The expected texts are UTF-8 bytes and are decoded as such before comparing.
        EXPECT_EQ (status.text, juce::String (juce::CharPointer_UTF8 (c.text))) << c.what;
        EXPECT_EQ (ConnectionStatus::isConnected (root), c.connected) << c.what;
    }
}

TEST (ConnectionStatus, SearchingEndsInOneEllipsisCharacter)
{
    juce::ValueTree root ("ZARNOV");
    root.setProperty (DEVICE_FINDER_SEARCHING, true, nullptr);
    const auto text = ConnectionStatus::fromState (root, 0.0f).text;
    // Nine letters plus one ellipsis character make 10, so three separate dots would fail.
    EXPECT_EQ (text.length(), 10);
    EXPECT_EQ (text.getLastCharacter(), (juce::juce_wchar) 0x2026);
}

TEST (ConnectionStatus, ModeRoundsHalvesUpAndStaysInTheTable)
{
    // Mode rounds half up and clamps to 0..10: 4.49 gives Mode 4, 4.5 and 9.5 round up, and -3 and
    // 22 land on 0 and 10.
    EXPECT_EQ (ConnectionStatus::modeText (4.49f), ConnectionStatus::modeText (4.0f));
    EXPECT_EQ (ConnectionStatus::modeText (4.5f), ConnectionStatus::modeText (5.0f));
    EXPECT_EQ (ConnectionStatus::modeText (9.5f), ConnectionStatus::modeText (10.0f));
    EXPECT_EQ (ConnectionStatus::modeText (-3.0f), ConnectionStatus::modeText (0.0f));
    EXPECT_EQ (ConnectionStatus::modeText (22.0f), ConnectionStatus::modeText (10.0f));

    juce::StringArray texts;
    // Collecting the 11 texts without repeats proves that each Mode from 0 to 10 has a distinct
    // text.
    for (int mode = 0; mode <= 10; ++mode)
        texts.addIfNotAlreadyThere (ConnectionStatus::modeText ((float) mode));

    EXPECT_EQ (texts.size(), 11) << "every Mode has a text of its own";
}

TEST (ConnectionStatus, NoModeParameterGivesAnEmptyNormalStatus)
{
    const StatusCase live { "", false, "10.0.0.2", true, true, "", 0, "", true };
    // Without a Mode value a live connection still reads as normal, but with no text.
    const auto status = ConnectionStatus::fromState (makeRoot (live), std::nullopt);
    EXPECT_EQ (status.state, ConnectionStatus::normal);
    EXPECT_TRUE (status.text.isEmpty());
}
