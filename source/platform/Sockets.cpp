#include "Sockets.h"

#include <arpa/inet.h>
#include <cmath>
#include <cerrno>
#include <fcntl.h>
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

    // Waits for the connect to end, as a select on the write and exception sets
    // would, but without select's limit on descriptor numbers, which a host with
    // many open files passes. Linux reports a refused connect as writable with the
    // error pending (where Windows puts it in the exception set), so the pending
    // error decides: a refusal is no connection, and it is known at once.
    int waitForConnect (int fd, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        for (;;)
        {
            const auto left = juce::jmax (0, (int) std::ceil (end - juce::Time::getMillisecondCounterHiRes()));
            pollfd entry { fd, POLLOUT | POLLPRI, 0 };
            const auto ready = ::poll (&entry, 1, left);

            if (ready < 0 && errno == EINTR)
                continue;

            if (ready <= 0 || (entry.revents & POLLOUT) == 0)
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
    }
} // namespace

int probeTcpConnection (const juce::String& dottedAddress, int port, int timeoutMs)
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

    return waitForConnect (fd, timeoutMs);
}
} // namespace Platform
