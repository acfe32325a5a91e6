/*
 * Finds the unit that the state tree expects and confirms it over HTTP. findDevice first tries the
 * stored DEVICE_IP with TCP probes and the /dinfo page. It then falls back to a broadcast cycle
 * and picks among the found addresses by serial, reading each unit's serial from /dinfo and its
 * port from /info. Requests on the shared client are serialised by requestLock, so the client's
 * last response belongs to the caller. Tree inputs are copied under treeCopyLock and refreshed by
 * the listener callbacks, so searching threads read only the copy; results are written directly on
 * the message thread and posted otherwise.
 */
#include "device/DiagnosticLog.h"
#include "device/StateIdentifiers.h"
#include "device/TreePost.h"
#include "platform/Sockets.h"

namespace VRN
{
namespace
{
    // Up to three TCP probes of 5 s each, so an unreachable address can take about 15 s; a /dinfo
    // page under 200 characters counts as unusable.
    constexpr int probeTries = 3;
    constexpr int probeTimeoutMs = 5000;
    constexpr int shortestPage = 200;

    bool isMessageThread()
    {
        auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        return messageManager != nullptr && messageManager->isThisTheMessageThread();
    }

    // A not-found answer: the status line says 404, or the page says "Error 404"
    // after its start. "404" anywhere else (a serial number, a length header) says
    // nothing about the page.
    bool isNotFoundPage (const juce::String& response)
    {
        // Example: "HTTP/1.1 404 Not Found" splits into HTTP/1.1, 404, Not and Found, and the
        // second token decides.
        const auto statusLine = response.upToFirstOccurrenceOf ("\n", false, false).trimEnd();

        if (statusLine.startsWith ("HTTP/"))
        {
            const auto status = juce::StringArray::fromTokens (statusLine, " ", {});

            if (status.size() >= 2 && status[1] == "404")
                return true;
        }

        // Greater than 0 rather than at least 0: a response that begins with the phrase does not
        // count.
        return response.indexOf ("Error 404") > 0;
    }

    // As the C library reads a number: leading white space, an optional sign, then
    // decimal digits up to the first other character; no digits read as 0.
    int leadingNumber (const juce::String& text)
    {
        // Example: " -42abc" gives -42, "abc" gives 0, and an empty string gives 0.
        auto t = text.getCharPointer();

        while (t.isWhitespace())
            ++t;

        bool negative = false;

        if (*t == '+' || *t == '-')
            negative = (t.getAndAdvance() == '-');

        int value = 0;

        for (; t.isDigit(); ++t)
            value = value * 10 + (int) (*t - '0');

        return negative ? -value : value;
    }
} // namespace

using namespace StateIdentifiers;

DeviceFinder::DeviceFinder (TcpIp* client, Broadcast* broadcaster, juce::ValueTree& tree) :
    tcpIp (client), broadcast (broadcaster), stateTree (tree), dnameArray (DNAME_ARRAY)
{
    copyTreeValues();
    stateTree.addListener (this);
    stateTree.appendChild (dnameArray, nullptr);
}

DeviceFinder::~DeviceFinder()
{
    stateTree.removeListener (this);
}

//==============================================================================
int DeviceFinder::findDevice (const PostCondition& stillWanted)
{
    // Every write here carries stillWanted, so a search its caller no longer wants leaves the tree
    // unchanged.
    publishProperty (SEARCHING_DEVICE_NUMBER, 1, stillWanted);

    juce::String storedAddress;

    if (checkStoredIp (storedAddress, stillWanted) == 1)
    {
        log (35, "Device gefunden ", 161);

        // The serial is read again from the unit; "Error" leaves SERIAL as it is, while the other
        // results are still written.
        if (const auto serial = GetSerialFromDevice (storedAddress); serial != "Error")
            publishProperty (SERIAL, serial, stillWanted);

        // The port is written as read: -1 when /info fails, and 0 when the page has no digits at
        // the port position.
        publishProperty (DEVICE_PORT, readPortFromInfo (storedAddress).port, stillWanted);
        publishProperty (DEVICE_FINDER, false, stillWanted);
        publishProperty (CONNECTION, true, stillWanted);
        publishProperty (DEVICE_CHECKER, false, stillWanted);
        publishProperty (DEVICE_FINDER_RESULT, 1, stillWanted);
        publishProperty (DEVICE_FINDER_SEARCHING, false, stillWanted);
        return 1;
    }

    juce::String chosenAddress;
    const auto result = searchViaBroadcast (chosenAddress, stillWanted);

    if (result == 1)
    {
        log (35, " Mit Broadcast Device gefunden ", 184);

        if (const auto serial = GetSerialFromDevice (chosenAddress); serial != "Error")
            publishProperty (SERIAL, serial, stillWanted);

        publishProperty (DEVICE_PORT, readPortFromInfo (chosenAddress).port, stillWanted);
        publishProperty (DEVICE_FINDER, false, stillWanted);
        publishProperty (CONNECTION, true, stillWanted);
        publishProperty (DEVICE_FINDER_RESULT, 1, stillWanted);
        publishProperty (DEVICE_FINDER_SEARCHING, false, stillWanted);
        return 1;
    }

    // 10 and 12 mean units answered but none matched; the search still returns 1, raising the
    // wrong-serial alert instead of CONNECTION.
    if (result == 10 || result == 12)
    {
        publishProperty (SERIAL_ALERT_WRONG_SERIAL, true, stillWanted);
        publishProperty (DEVICE_FINDER_RESULT, 1, stillWanted);
        publishProperty (DEVICE_FINDER_SEARCHING, false, stillWanted);
        return 1;
    }

    // -10: the cycle found no unit at all.
    if (result == -10)
    {
        publishProperty (DEVICE_FINDER, false, stillWanted);
        publishProperty (DEVICE_FINDER_RESULT, -1, stillWanted);
        publishProperty (DEVICE_FINDER_SEARCHING, false, stillWanted);
        return -1;
    }

    // Other failures (-1, -2) in a server with more than one plug-in run one more cycle whose
    // result is dropped; its own tree writes still happen.
    if (const auto values = treeValues(); values.server && values.pluginCount > 1)
    {
        juce::String ignored;
        searchViaBroadcast (ignored, stillWanted);
    }

    publishProperty (DEVICE_FINDER_SEARCHING, false, stillWanted);
    return -1;
}

int DeviceFinder::checkStoredIp()
{
    juce::String storedAddress;
    return checkStoredIp (storedAddress, {});
}

int DeviceFinder::checkStoredIp (juce::String& storedAddress, const PostCondition& stillWanted)
{
    // Read from the copy, not the tree, so this can run on any thread.
    storedAddress = treeValues().deviceIp;

    if (storedAddress.isEmpty())
        return -1;

    // The client's address is set before the probe, whatever the checks below decide.
    tcpIp->setIp (storedAddress);

    if (isDeviceReachable (storedAddress) < 1)
        return -1;

    const auto check = CheckRightDevice (storedAddress);

    if (check == 1)
        return 1;

    // 2 means the name matched but the serial did not: the stored address is kept, and findDevice
    // moves on to broadcast.
    if (check == 2)
        return -1;

    log (121, "Could load a ip and a device is answering but has not the right device name or serial number", 400);

    // When the address yields no readable serial, DEVICE_IP is cleared so later searches skip it;
    // a readable but wrong serial keeps it.
    if (GetSerialFromDevice (storedAddress) == "Error")
        publishProperty (DEVICE_IP, juce::String(), stillWanted);

    return -1;
}

int DeviceFinder::searchViaBroadcast()
{
    juce::String chosenAddress;
    return searchViaBroadcast (chosenAddress, {});
}

int DeviceFinder::searchViaBroadcast (juce::String& chosenAddress, const PostCondition& stillWanted)
{
    // Below 1 means no local broadcast address, or the broadcaster is stopping.
    if (broadcast->broadcastToAllInterfaces (stillWanted) < 1)
        return -1;

    juce::StringArray addresses;

    {
        // Only the first deviceCount entries belong to the cycle just run.
        const juce::ScopedLock sl (broadcast->listLock);

        for (int i = 0; i < broadcast->deviceCount; ++i)
            addresses.add (broadcast->ipList[i]);
    }

    // A single unit is taken without comparing its serial; DEVICE_IP is written before the
    // reachability check, so it stays stored even for -2 (unreachable) or -1 (no serial).
    if (addresses.size() == 1)
    {
        const auto address = addresses[0];
        tcpIp->setIp (address);
        publishProperty (DEVICE_IP, address, stillWanted);

        if (isDeviceReachable (address) < 1)
            return -2;

        const auto serial = GetSerialFromDevice (address);

        if (serial == "Error")
            return -1;

        publishProperty (SERIAL, serial, stillWanted);
        chosenAddress = address;
        return 1;
    }

    if (addresses.isEmpty())
        return -10;

    const auto expectedSerial = treeValues().serial;

    // Takes the first address whose serial reads and matches, or the first readable one when no
    // serial is expected; each readable non-matching unit is remembered.
    for (auto& address : addresses)
    {
        if (address.isEmpty())
            continue;

        const auto serial = GetSerialFromDevice (address);

        if (serial == "Error")
            continue;

        if (expectedSerial.isEmpty() || expectedSerial == serial)
        {
            tcpIp->setIp (address);
            publishProperty (DEVICE_IP, address, stillWanted);
            publishProperty (SERIAL, serial, stillWanted);
            chosenAddress = address;
            return 1;
        }

        rememberOtherUnitAsync (serial, stillWanted);
    }

    // 12 when a serial was expected and none matched; otherwise 10, which is reached only when no
    // unit gave a readable serial.
    return expectedSerial.isNotEmpty() ? 12 : 10;
}

//==============================================================================
juce::String DeviceFinder::GetSerialFromDevice (const juce::String& address)
{
    juce::String page;

    {
        const juce::ScopedLock sl (requestLock);
        page = tcpIp->httpGet ("/dinfo", address);
    }

    // "Error" is the sentinel of both the client and this method, and callers compare against it.
    if (page == "Error")
        return "Error";

    const bool notFound = page.indexOf ("Error 404") > 0;
    const bool tooShort = page.length() < shortestPage;

    if (notFound || tooShort)
    {
        // The connection check runs only so that its result can be logged.
        const auto check = tcpIp->checkConnection();

        if (notFound)
            log (101, "Error in GetSerialFromDevice, find 404 " + juce::String (check), 81);

        if (tooShort)
            log (101, "Error in GetSerialFromDevice, length is " + juce::String (page.length()) + " returned = " + page + " " + juce::String (check), 87);

        return "Error";
    }

    return serialFromDinfoPage (page);
}

juce::String DeviceFinder::serialFromDinfoPage (const juce::String& page)
{
    // Example: a page with SNR: "AB12" gives AB12; empty quotes give an empty serial, and a
    // missing marker or closing quote gives "Error".
    const juce::String marker ("SNR: \"");
    const auto start = page.indexOf (marker);

    if (start < 0)
        return "Error";

    const auto end = page.indexOf (start + marker.length(), "\"");

    if (end < 0)
        return "Error";

    return page.substring (start + marker.length(), end);
}

int DeviceFinder::requestPage (const char* path, const juce::String& address, juce::String& page)
{
    // The lock spans the request and the read of lastResponse, so another thread's request cannot
    // replace it in between; page is untouched unless the result is 1.
    const juce::ScopedLock sl (requestLock);
    const auto result = tcpIp->sendRequest (path, address);

    if (result == 1)
        page = tcpIp->lastResponse();

    return result;
}

int DeviceFinder::getPortFromInfo (const juce::String& address)
{
    const auto reading = readPortFromInfo (address);

    // A page without digits at the port position leaves DEVICE_PORT unchanged, while a failed
    // request publishes -1.
    if (reading.shown)
        publishProperty (DEVICE_PORT, reading.port);

    return reading.port;
}

DeviceFinder::PortReading DeviceFinder::readPortFromInfo (const juce::String& address)
{
    juce::String page;

    // No page at all is published as -1; a page without digits there changes nothing.
    if (requestPage ("/info", address, page) < 0)
        return { -1, true };

    PortReading reading;
    reading.port = portFromInfoPage (page, reading.shown);
    return reading;
}

int DeviceFinder::portFromInfoPage (const juce::String& page, bool& read)
{
    // Example: "port": 8000, gives digits "8000," and 8000 with read true; when the page ends
    // right after "port", digits is empty, read stays false and 0 is returned.
    read = false;

    if (page.contains ("HTTP/1.1 500"))
        return -1;

    const auto portAt = page.indexOf ("port");

    // A position of 0 is treated like not found, so a page that begins with the word gives -1.
    if (portAt <= 0)
        return -1;

    // For "port": 8000 these are the number's first five characters.
    const auto digits = page.substring (portAt + 7, portAt + 12);
    read = digits.isNotEmpty();
    return leadingNumber (digits);
}

int DeviceFinder::isDeviceReachable()
{
    return isDeviceReachable (treeValues().deviceIp);
}

int DeviceFinder::isDeviceReachable (const juce::String& address)
{
    // The client's stop ends the probes early too: its owner is going away.
    const auto* stop = tcpIp->stopFlag();

    // Stops before the next try once the client's stop flag is set; the flag is also passed into
    // the probe itself.
    for (int i = 0; i < probeTries && ! stop->load(); ++i)
        if (Platform::probeTcpConnection (address, tcpIp->getHttpPort(), probeTimeoutMs, stop) == Platform::probeConnected)
            return 1;

    return -1;
}

int DeviceFinder::CheckRightDevice()
{
    return CheckRightDevice (treeValues().deviceIp);
}

int DeviceFinder::CheckRightDevice (const juce::String& address)
{
    juce::String page;
    const auto result = requestPage ("/dinfo", address, page);

    if (result < 0)
        return -2;

    // Uses the status-line test here, while GetSerialFromDevice looks only for the page phrase.
    const bool notFound = isNotFoundPage (page);
    const bool tooShort = page.length() < shortestPage;

    if (notFound)
        log (101, "Error in CheckRightDevice, find 404", 441);

    if (tooShort)
    {
        const auto check = tcpIp->checkConnection();
        log (101, "Error in CheckRightDevice, length is " + juce::String (page.length()) + " returned = " + page + " " + juce::String (check), 449);
    }

    if (notFound || tooShort)
        return -1;

    const auto values = treeValues();

    // An empty expected name skips the name test; name and serial are both plain substring matches
    // anywhere in the page.
    if (values.deviceName.isNotEmpty() && ! page.contains (values.deviceName))
        return -1;

    if (values.serial.isEmpty() || page.contains (values.serial))
        return 1;

    // 2: the right model, but another serial.
    return 2;
}

//==============================================================================
DeviceFinder::TreeValues DeviceFinder::treeValues() const
{
    // Returns a copy, so callers work without holding the lock.
    const juce::ScopedLock sl (treeCopyLock);
    return treeCopy;
}

void DeviceFinder::copyTreeValues()
{
    // Tree reads happen outside the lock; only the finished copy is swapped in under it.
    TreeValues values;
    values.deviceIp = stateTree[DEVICE_IP].toString();
    values.serial = stateTree[SERIAL].toString();
    values.deviceName = stateTree[DEVICE_NAME].toString();
    values.server = (bool) stateTree[SERVER];
    values.pluginCount = (int) stateTree[PLUGIN_COUNT];
    // Keeps a handle to the node, so posts go to the current tree after a redirect.
    values.tree = stateTree;

    const juce::ScopedLock sl (treeCopyLock);
    treeCopy = std::move (values);
}

void DeviceFinder::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Only the five copied properties of the root trigger a refresh.
    if (tree == stateTree
        && (property == DEVICE_IP || property == SERIAL || property == DEVICE_NAME || property == SERVER || property == PLUGIN_COUNT))
        copyTreeValues();
}

void DeviceFinder::valueTreeRedirected (juce::ValueTree&)
{
    copyTreeValues();
}

void DeviceFinder::publishProperty (const juce::Identifier& property, const juce::var& value, const PostCondition& stillWanted) const
{
    // On the message thread the change is made at once, still subject to the condition; elsewhere
    // it is posted to the copied tree handle.
    if (isMessageThread())
    {
        if (stillHolds (stillWanted))
            stateTree.setProperty (property, value, nullptr);

        return;
    }

    postTreeChange (
        treeValues().tree, [property, value] (juce::ValueTree& tree)
        { tree.setProperty (property, value, nullptr); },
        stillWanted);
}

void DeviceFinder::rememberOtherUnitAsync (const juce::String& serial, const PostCondition& stillWanted) const
{
    if (isMessageThread())
    {
        if (stillHolds (stillWanted))
            rememberOtherUnit (stateTree, serial);

        return;
    }

    // Looked up when the post lands, so that two searches whose posts are both
    // still queued cannot each add the same unit.
    postTreeChange (
        treeValues().tree, [serial] (juce::ValueTree& tree)
        { rememberOtherUnit (tree, serial); },
        stillWanted);
}

void DeviceFinder::rememberOtherUnit (juce::ValueTree& root, const juce::String& serial)
{
    // Checks only the first item of each SERIAL_ARRAY child; a serial already present there is not
    // added again.
    for (const auto& child : root)
        if (child.hasType (SERIAL_ARRAY) && child.getChildWithName (SERIAL_ARRAY_ITEM)[SERIAL].toString() == serial)
            return;

    // Each new unit gets its own SERIAL_ARRAY child holding one SERIAL_ARRAY_ITEM.
    juce::ValueTree item (SERIAL_ARRAY_ITEM);
    item.setProperty (SERIAL, serial, nullptr);
    juce::ValueTree other (SERIAL_ARRAY);
    other.appendChild (item, nullptr);
    root.appendChild (other, nullptr);
}

void DeviceFinder::log (int code, const juce::String& message, int line) const
{
    // The device name comes from the copy, so logging from a search thread does not read the tree.
    logToFile (code, message, VRN_LOG_SOURCE_FILE, line, treeValues().deviceName.toStdString());
}
} // namespace VRN
