/*
 * Implements the unit's web client and its mirror of the state tree. Each request goes through
 * exchange, which opens its own socket, writes one GET and collects the answer up to the size
 * bound; httpGet and sendRequest check their arguments, wrap exchange and store the answer where
 * lastResponse reads it. Connection checks go through the platform probe, with the same stop flag
 * as requests. As a tree listener the client keeps copies of DEVICE_IP and DEVICE_NAME under
 * treeCopyLock for calls off the message thread, and passes each new DEVICE_IP on to setIp.
 */
#include "device/DiagnosticLog.h"
#include "device/HttpGetRequest.h"
#include "device/ReceivedText.h"
#include "device/StateIdentifiers.h"
#include "device/TreePost.h"
#include "platform/Sockets.h"

namespace VRN
{
namespace
{
    constexpr int connectTimeoutMs = 2000;
    constexpr int readTimeoutMs = 2000;
    constexpr int checkTimeoutMs = 5000;
    constexpr int readChunkBytes = 4096;

    // A cut at the size bound may fall inside a character; it is left out whole.
    size_t wholeCharactersIn (const char* data, size_t size)
    {
        // Counts up to four trailing continuation bytes (10xxxxxx), then checks that the lead byte
        // before them announces exactly that many; e.g. a tail E2 82 gives back 1 and a lead
        // length of 3, so the cut falls before E2, while E2 82 AC gives back 2, which matches, and
        // the full size stays.
        auto end = size;
        int back = 0;

        while (end > 0 && back < 4 && (static_cast<unsigned char> (data[end - 1]) & 0xc0) == 0x80)
        {
            --end;
            ++back;
        }

        // An ASCII byte here means the tail is already whole, and the full size is returned.
        if (end > 0 && (static_cast<unsigned char> (data[end - 1]) & 0x80) != 0)
        {
            const auto lead = static_cast<unsigned char> (data[end - 1]);
            const int length = (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : (lead & 0xf8) == 0xf0 ? 4 : 1;

            if (length != back + 1)
                return end - 1;
        }

        return size;
    }
} // namespace

using namespace StateIdentifiers;

TcpIp::TcpIp (const juce::String&, juce::ValueTree& tree)
    : stateTree (tree),
      httpPort (tree.hasProperty (HTTP_PORT) ? (int) tree.getProperty (HTTP_PORT) : 80)
{
    deviceIpValue.referTo (stateTree.getPropertyAsValue (DEVICE_IP, nullptr));
    // The copies are filled before listening starts, so calls from other threads see the values at
    // once.
    copyTreeValues();
    stateTree.addListener (this);
}

TcpIp::~TcpIp()
{
    stateTree.removeListener (this);
}

//==============================================================================
TcpIp::Exchange TcpIp::exchange (const juce::String& path, const juce::String& host, juce::String& response) const
{
    // The socket watches the stop flag, so stopWaiting cuts short its connect and read waits.
    Platform::TcpStream socket (&stopping);

    if (! socket.connect (host, httpPort, connectTimeoutMs))
        return Exchange::noConnection;

    const auto request = makeHttpGetRequest (path, host).toStdString();

    if (! socket.isConnected() || ! socket.writeAll (request.data(), request.size()))
        return Exchange::writeFailed;

    juce::MemoryOutputStream collected (256);
    char buffer[readChunkBytes];

    // Each wait restarts the 2000 ms timeout, so an answer that keeps trickling in can take longer
    // than that in total; the loop ends on silence, on close or error (fewer than 1 byte), or at
    // the bound.
    while (socket.waitUntilReadable (readTimeoutMs) == 1)
    {
        const auto received = socket.read (buffer, readChunkBytes);

        if (received < 1)
            break;

        // Each write is clamped, so the collected size never passes the bound and room cannot
        // wrap; e.g. with 1,048,000 bytes held and 4096 received, only 576 are kept and the loop
        // stops.
        const auto room = (size_t) maximumResponseBytes - collected.getDataSize();
        collected.write (buffer, juce::jmin ((size_t) received, room));

        if (collected.getDataSize() >= (size_t) maximumResponseBytes)
            break;
    }

    response = responseText (static_cast<const char*> (collected.getData()), collected.getDataSize());
    // A connection that sent nothing still counts as done, with an empty answer.
    return Exchange::done;
}

juce::String TcpIp::responseText (const char* data, size_t size)
{
    // Reaching the bound is taken as a cut; wholeCharactersIn only drops an incomplete last
    // character, so a complete one at the bound survives.
    return responseText (data, size, size >= (size_t) maximumResponseBytes);
}

juce::String TcpIp::responseText (const char* data, size_t size, bool cutAtBound)
{
    // Answers that are not well-formed UTF-8 are read one character per byte:
    // the framework's strings read malformed UTF-8 past their end.
    return ReceivedText::fromBytes (data, cutAtBound ? wholeCharactersIn (data, size) : size);
}

juce::String TcpIp::httpGet (const juce::String& path, const juce::String& host)
{
    if (path.isEmpty())
    {
        logNoPage (129);
        return "Error";
    }

    if (host.isEmpty())
        return "Error";

    juce::String response;

    // On failure lastResponse keeps the answer of the previous successful request.
    if (exchange (path, host, response) != Exchange::done)
        return "Error";

    setLastResponse (response);
    return response;
}

int TcpIp::sendRequest (const juce::String& path, const juce::String& host)
{
    if (path.isEmpty())
    {
        logNoPage (193);
        return requestNoTarget;
    }

    if (host.isEmpty())
        return requestNoTarget;

    juce::String response;

    switch (exchange (path, host, response))
    {
        case Exchange::noConnection: return requestNoConnection;
        case Exchange::writeFailed:  return requestWriteFailed;
        case Exchange::done:         break;
    }

    setLastResponse (response);
    return requestDone;
}

int TcpIp::checkConnection()
{
    juce::String address;

    {
        const juce::ScopedLock lock (treeCopyLock);
        // The copy is read rather than the tree, because this may run off the message thread.
        address = deviceIpCopy;
    }

    return checkConnection (address);
}

int TcpIp::checkConnection (const juce::String& address)
{
    switch (Platform::probeTcpConnection (address, httpPort, checkTimeoutMs, &stopping))
    {
        case Platform::probeConnected:      return checkConnected;
        case Platform::probeSocketFailed:   return checkSocketFailed;
        case Platform::probeBlockingFailed: return checkBlockingFailed;
        // Every probe outcome other than the three named ones, such as a refusal or a time-out,
        // maps to checkNoConnection.
        default:                            return checkNoConnection;
    }
}

void TcpIp::logNoPage (int line) const
{
    juce::String deviceName;

    {
        const juce::ScopedLock lock (treeCopyLock);
        deviceName = deviceNameCopy;
    }

    logToFile (202, "No webpage specified", VRN_LOG_SOURCE_FILE, line, deviceName.toStdString());
}

//==============================================================================
void TcpIp::setIp (const juce::String& address)
{
    {
        const juce::ScopedLock lock (addressLock);
        // The address is stored under its lock before the tree write, so getSlaveConnectedIp
        // returns it even while a posted write is still pending.
        slaveConnectedIp = address;
    }

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        stateTree.setProperty (SLAVE_CONNECTED_IP, address, nullptr);
        return;
    }

    // Off the message thread the change is posted rather than written here.
    postTreeChange (stateTree, [address] (juce::ValueTree& tree)
                    { tree.setProperty (SLAVE_CONNECTED_IP, address, nullptr); });
}

juce::String TcpIp::getSlaveConnectedIp() const
{
    const juce::ScopedLock lock (addressLock);
    return slaveConnectedIp;
}

void TcpIp::setLastResponse (const juce::String& text)
{
    const juce::ScopedLock lock (responseLock);
    lastResponseText = text;
}

juce::String TcpIp::lastResponse() const
{
    const juce::ScopedLock lock (responseLock);
    return lastResponseText;
}

//==============================================================================
void TcpIp::copyTreeValues()
{
    const juce::ScopedLock lock (treeCopyLock);
    deviceIpCopy = deviceIpValue.toString();
    deviceNameCopy = stateTree.getProperty (DEVICE_NAME).toString();
}

void TcpIp::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == DEVICE_IP)
    {
        copyTreeValues();
        setIp (deviceIpValue.toString());
    }
    else if (property == DEVICE_NAME)
    {
        copyTreeValues();
    }
    else if (property == TCP_QUIT)
    {
        // This write notifies listeners again, but TCP_EXIT matches no branch, so it does not
        // recurse.
        stateTree.setProperty (TCP_EXIT, true, nullptr);
    }
}

void TcpIp::valueTreeRedirected (juce::ValueTree&)
{
    // The old Value still points at the previous tree, so it is pointed at the new one; unlike a
    // DEVICE_IP change, a redirect does not update SLAVE_CONNECTED_IP.
    deviceIpValue.referTo (stateTree.getPropertyAsValue (DEVICE_IP, nullptr));
    copyTreeValues();
}
} // namespace VRN
