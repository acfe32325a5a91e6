/*
 * Wraps one IPv4 UDP socket for discovery over the POSIX calls. Every method first checks isOpen,
 * so a failed open turns each call into a reported failure. makeAddress converts host-order
 * addresses and ports to network order for bind and sendto, and receive converts the sender back.
 * The socket is blocking, so receive waits for a datagram unless waitUntilReadable has reported
 * one first.
 */
#include "DiscoverySocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cmath>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Platform
{
namespace
{
    sockaddr_in makeAddress (juce::uint32 address, int port)
    {
        sockaddr_in result {};
        result.sin_family = AF_INET;
        result.sin_addr.s_addr = htonl (address);
        // The port is cast to 16 bits, so a value outside 0 to 65535 wraps silently; for example,
        // 70000 becomes 4464.
        result.sin_port = htons ((uint16_t) port);
        return result;
    }
} // namespace

DiscoverySocket::DiscoverySocket()
    : handle (::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
{
}

DiscoverySocket::~DiscoverySocket()
{
    if (isOpen())
        ::close (handle);
}

bool DiscoverySocket::allowBroadcast()
{
    // Linux refuses a one-byte option value here: it must be an int.
    const int enable = 1;
    return isOpen() && ::setsockopt (handle, SOL_SOCKET, SO_BROADCAST, &enable, sizeof (enable)) == 0;
}

bool DiscoverySocket::bindTo (juce::uint32 localAddress, int port)
{
    const auto local = makeAddress (localAddress, port);
    return isOpen() && ::bind (handle, reinterpret_cast<const sockaddr*> (&local), sizeof (local)) == 0;
}

bool DiscoverySocket::sendTo (juce::uint32 address, int port, const void* data, size_t size)
{
    const auto target = makeAddress (address, port);
    return isOpen()
           && ::sendto (handle, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*> (&target), sizeof (target))
                  == (ssize_t) size;
}

DiscoverySocket::Wait DiscoverySocket::waitUntilReadable (int timeoutMs)
{
    if (! isOpen())
        return Wait::failed;

    pollfd entry { handle, POLLIN, 0 };
    // An absolute deadline lets a retry after a signal wait only for the time left. For example, a
    // 500 ms wait interrupted after 320 ms polls again for 180 ms.
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    for (;;)
    {
        // Rounding up keeps a fraction of a millisecond from becoming an early time-out. Clamping
        // at zero covers a deadline that has already passed.
        const auto left = juce::jmax (0, (int) std::ceil (end - juce::Time::getMillisecondCounterHiRes()));
        const auto ready = ::poll (&entry, 1, left);

        if (ready > 0)
            return (entry.revents & POLLIN) != 0 ? Wait::readable : Wait::failed;

        if (ready == 0)
            return Wait::timedOut;

        // A signal cut the wait short: wait for the rest of the time.
        if (errno != EINTR)
            return Wait::failed;
    }
}

int DiscoverySocket::receive (char* buffer, int capacity, juce::uint32& senderAddress, int& senderPort)
{
    if (! isOpen() || capacity <= 0)
        return -1;

    sockaddr_in sender {};
    socklen_t senderSize = sizeof (sender);

    // MSG_TRUNC makes the call report the datagram's real length.
    const auto length = ::recvfrom (handle, buffer, (size_t) capacity, MSG_TRUNC, reinterpret_cast<sockaddr*> (&sender), &senderSize);

    // With MSG_TRUNC, a length above capacity means the datagram was cut. For example, capacity
    // 512 and a 600-byte datagram give 600, and the receive is rejected.
    if (length < 0 || length > capacity)
        return -1;

    senderAddress = ntohl (sender.sin_addr.s_addr);
    senderPort = ntohs (sender.sin_port);
    return (int) length;
}
} // namespace Platform
