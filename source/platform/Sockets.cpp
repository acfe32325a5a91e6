#include "Sockets.h"

#include <arpa/inet.h>
#include <cmath>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Platform
{
namespace
{
    bool setNonBlocking (int fd, bool nonBlocking)
    {
        const int flags = ::fcntl (fd, F_GETFL, 0);

        if (flags < 0)
            return false;

        return ::fcntl (fd, F_SETFL, nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) == 0;
    }

    // Checks a stop flag this often while a wait runs.
    constexpr int stopCheckMs = 20;

    bool stopRequested (const std::atomic<bool>* stop)
    {
        return stop != nullptr && stop->load();
    }

    // poll on one descriptor, in slices when there is a stop flag to watch: the
    // number of ready descriptors, 0 after timeoutMs or a stop, -1 on failure.
    int pollFor (int fd, short events, int timeoutMs, const std::atomic<bool>* stop, short& revents)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        for (;;)
        {
            if (stopRequested (stop))
                return 0;

            const auto left = juce::jmax (0, (int) std::ceil (end - juce::Time::getMillisecondCounterHiRes()));
            const auto slice = stop != nullptr ? juce::jmin (left, stopCheckMs) : left;
            pollfd entry { fd, events, 0 };
            const auto ready = ::poll (&entry, 1, slice);

            if (ready < 0 && errno == EINTR)
                continue;

            if (ready != 0 || left <= slice)
            {
                revents = entry.revents;
                return ready;
            }
        }
    }

    // Waits for the connect to end, as a select on the write and exception sets
    // would, but without select's limit on descriptor numbers, which a host with
    // many open files passes. Linux reports a refused connect as writable with the
    // error pending (where Windows puts it in the exception set), so the pending
    // error decides: a refusal is no connection, and it is known at once.
    int waitForConnect (int fd, int timeoutMs, const std::atomic<bool>* stop)
    {
        short revents = 0;
        const auto ready = pollFor (fd, POLLOUT | POLLPRI, timeoutMs, stop, revents);

        if (ready <= 0 || (revents & POLLOUT) == 0)
            return probeNoConnection;

        int error = 0;
        socklen_t length = sizeof (error);

        if (::getsockopt (fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return probeNoConnection;

        // A connect that failed at once has no error pending any more; only a
        // peer address shows that the connection is really there.
        sockaddr_in peer {};
        socklen_t peerLength = sizeof (peer);
        return ::getpeername (fd, reinterpret_cast<sockaddr*> (&peer), &peerLength) == 0 ? probeConnected
                                                                                        : probeNoConnection;
    }

    // A dotted address as it is, or a host name through the resolver (IPv4).
    bool resolve (const juce::String& host, in_addr& address)
    {
        if (::inet_aton (host.toRawUTF8(), &address) != 0)
            return address.s_addr != INADDR_NONE;

        addrinfo hints {};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;

        if (::getaddrinfo (host.toRawUTF8(), nullptr, &hints, &found) != 0 || found == nullptr)
            return false;

        address = reinterpret_cast<sockaddr_in*> (found->ai_addr)->sin_addr;
        ::freeaddrinfo (found);
        return true;
    }
} // namespace

int probeTcpConnection (const juce::String& dottedAddress, int port, int timeoutMs, const std::atomic<bool>* stop)
{
    const int fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);

    if (fd < 0)
        return probeSocketFailed;

    struct Closer
    {
        int fd;
        ~Closer() { ::close (fd); }
    } closer { fd };

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons ((uint16_t) port);

    // Text that is no address would become 255.255.255.255 through inet_addr;
    // it is no unit, so no connect is tried at all.
    const bool isAddress = ::inet_aton (dottedAddress.toRawUTF8(), &address.sin_addr) != 0
                        && address.sin_addr.s_addr != INADDR_NONE;

    if (! setNonBlocking (fd, true))
        return probeSocketFailed;

    if (isAddress)
        ::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address));

    if (! setNonBlocking (fd, false))
        return probeBlockingFailed;

    if (! isAddress)
        return probeNoConnection;

    return waitForConnect (fd, timeoutMs, stop);
}

//==============================================================================
TcpStream::TcpStream (const std::atomic<bool>* stopFlag) : stop (stopFlag) {}

TcpStream::~TcpStream()
{
    if (handle >= 0)
        ::close (handle);
}

bool TcpStream::connect (const juce::String& host, int port, int timeoutMs)
{
    in_addr resolved {};

    if (handle >= 0 || stopRequested (stop) || ! resolve (host, resolved))
        return false;

    handle = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);

    if (handle < 0 || ! setNonBlocking (handle, true))
        return false;

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons ((uint16_t) port);
    address.sin_addr = resolved;

    if (::connect (handle, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 && errno != EINPROGRESS)
        return false;

    // Blocking again once connected: writes then wait for room as a plain socket's do.
    connected = waitForConnect (handle, timeoutMs, stop) == probeConnected && setNonBlocking (handle, false);
    return connected;
}

bool TcpStream::writeAll (const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);

    while (connected && size > 0)
    {
        const auto sent = ::send (handle, bytes, size, MSG_NOSIGNAL);

        if (sent < 0 && errno == EINTR)
            continue;

        if (sent <= 0)
            return false;

        bytes += sent;
        size -= (size_t) sent;
    }

    return connected;
}

int TcpStream::waitUntilReadable (int timeoutMs)
{
    if (! connected)
        return -1;

    short revents = 0;
    const auto ready = pollFor (handle, POLLIN, timeoutMs, stop, revents);

    if (ready < 0)
        return -1;

    return ready > 0 && (revents & (POLLIN | POLLHUP | POLLERR)) != 0 ? 1 : 0;
}

int TcpStream::read (void* buffer, size_t size)
{
    if (! connected)
        return -1;

    for (;;)
    {
        const auto received = ::recv (handle, buffer, size, 0);

        if (received < 0 && errno == EINTR)
            continue;

        return (int) received;
    }
}
} // namespace Platform
