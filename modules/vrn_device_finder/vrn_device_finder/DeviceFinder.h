#pragma once

namespace VRN
{
class TcpIp;
class Broadcast;

// Decides which unit the system talks to and checks a unit's identity: it
// confirms the unit at the stored address (DEVICE_IP) by a TCP probe and its
// "/dinfo" page, else runs a discovery pass and picks among the units found by
// their serial numbers; it reads a unit's serial from "/dinfo" and its data port
// from "/info", and publishes the outcome of every step in the state tree.
//
// The searches run on the processor's pool and block for seconds. The tree is
// written only on the message thread (posted from elsewhere) and read off it only
// through a copy of the few values the finder needs.
class DeviceFinder : public juce::ValueTree::Listener
{
public:
    DeviceFinder (TcpIp* tcpIp, Broadcast* broadcast, juce::ValueTree& stateTree);
    ~DeviceFinder() override;

    // The whole search: 1 when a unit was confirmed or chosen, or units answered
    // without the expected serial; -1 when none was. What it publishes lands only
    // while stillWanted holds (asked on the message thread): a search overtaken
    // meanwhile leaves the tree as it is.
    int findDevice (const PostCondition& stillWanted = {});

    // The serial number on the unit's "/dinfo" page (possibly empty), or "Error".
    juce::String GetSerialFromDevice (const juce::String& address);

    // The unit's UDP data port from its "/info" page: the port, 0 when the page
    // shows no digits there, -1 when it cannot be had.
    int getPortFromInfo (const juce::String& address);

    // What getPortFromInfo returns and whether it would publish it, read
    // without publishing, for a caller that publishes only under conditions of its own.
    struct PortReading
    {
        int port = -1;
        bool shown = false;
    };

    PortReading readPortFromInfo (const juce::String& address);

    // The serial between `SNR: "` and the next `"` of a "/dinfo" page, or "Error".
    static juce::String serialFromDinfoPage (const juce::String& page);

    // The data port of an "/info" page: the number in the five characters seven
    // after "port" (0 when they hold none; read tells whether there were any),
    // -1 for a 500 answer or a page without "port" after its start.
    static int portFromInfoPage (const juce::String& page, bool& read);

    // Up to three TCP connects to the unit at DEVICE_IP, 5 s each: 1 or -1.
    int isDeviceReachable();

    // The same for a given address, whatever DEVICE_IP holds meanwhile.
    int isDeviceReachable (const juce::String& address);

    // The unit at DEVICE_IP: 1 the right unit, 2 the right model with another
    // serial, -1 a wrong or unreadable page, -2 no answer.
    int CheckRightDevice();

    // The same for a given address, whatever DEVICE_IP holds meanwhile.
    int CheckRightDevice (const juce::String& address);

    // The unit at DEVICE_IP confirmed: 1, else -1.
    int checkStoredIp();

    // A discovery pass and the choice among the units found: 1 chosen, -1 no
    // broadcast address or no serial from the only unit, -2 the only unit is not
    // reachable, -10 no unit, 12 (10 without an expected serial) units but none chosen.
    int searchViaBroadcast();

    // Notes a unit that answered but was not chosen in the root's found-units
    // history: one SERIAL_ARRAY child per serial, whatever the number of searches
    // that saw it, since the host state saves the whole tree. Message thread only.
    static void rememberOtherUnit (juce::ValueTree& root, const juce::String& serial);

private:
    TcpIp* tcpIp;
    Broadcast* broadcast;
    juce::ValueTree& stateTree;
    juce::ValueTree dnameArray;
    juce::CriticalSection requestLock;

    // The tree's values as the thread that writes the tree last left them.
    struct TreeValues
    {
        juce::String deviceIp, serial, deviceName;
        bool server = false;
        int pluginCount = 0;
        juce::ValueTree tree; // the tree that posts write into
    };

    mutable juce::CriticalSection treeCopyLock;
    TreeValues treeCopy;

    TreeValues treeValues() const;
    void copyTreeValues();

    // One page request through the shared HTTP client, whose last response only
    // the caller holding the request lock may read: its result code, and the page
    // when that is 1.
    int requestPage (const char* path, const juce::String& address, juce::String& page);

    // The same tests on the address a search is working on.
    int checkStoredIp (juce::String& storedAddress, const PostCondition& stillWanted);
    int searchViaBroadcast (juce::String& chosenAddress, const PostCondition& stillWanted);

    void publishProperty (const juce::Identifier& property, const juce::var& value, const PostCondition& stillWanted = {}) const;
    void rememberOtherUnitAsync (const juce::String& serial, const PostCondition& stillWanted) const;
    void log (int code, const juce::String& message, int line) const;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceFinder)
};
} // namespace VRN
