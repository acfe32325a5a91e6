#pragma once

#include <juce_core/juce_core.h>

namespace Platform
{
// The UDP socket of one discovery exchange: IPv4, made when the object is made
// and closed when it goes. Addresses are in host byte order.
class DiscoverySocket
{
public:
    DiscoverySocket();
    ~DiscoverySocket();

    bool isOpen() const noexcept { return handle >= 0; }

    // Allows sending to broadcast addresses.
    bool allowBroadcast();

    // Binds to one local address and port, without address reuse.
    bool bindTo (juce::uint32 localAddress, int port);

    // Sends one datagram; true when the system took all of it.
    bool sendTo (juce::uint32 address, int port, const void* data, size_t size);

    enum class Wait
    {
        readable,
        timedOut,
        failed
    };

    Wait waitUntilReadable (int timeoutMs);

    // Receives one datagram into buffer. Returns its length, or -1 when the
    // receive failed or the datagram was longer than capacity (the system would
    // cut it silently, so such a datagram counts as a failed receive).
    int receive (char* buffer, int capacity, juce::uint32& senderAddress, int& senderPort);

private:
    int handle = -1;

    JUCE_DECLARE_NON_COPYABLE (DiscoverySocket)
};
} // namespace Platform
