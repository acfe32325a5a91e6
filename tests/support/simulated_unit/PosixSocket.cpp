/*
 * Thin POSIX helpers for the simulated unit: an owning descriptor, a pipe-based stop signal that
 * poll can watch beside a socket, IPv4 address conversion, and waits and sleeps that end early
 * once the signal fires.
 */
#include "PosixSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestSupport
{
FileDescriptor& FileDescriptor::operator= (FileDescriptor&& other) noexcept
{
    // The self-check keeps a self-move from closing the descriptor it is about to keep.
    if (this != &other)
        reset (other.release());

    return *this;
}

int FileDescriptor::release()
{
    const auto fd = descriptor;
    descriptor = -1;
    return fd;
}

void FileDescriptor::reset (int fd)
{
    if (descriptor >= 0)
        ::close (descriptor);

    descriptor = fd;
}

StopSignal::StopSignal()
{
    int ends[2] = { -1, -1 };

    // Both ends are non-blocking, so signal never stalls on a full pipe and drain's read loop ends
    // once the pipe is empty; if pipe2 fails both ends stay -1.
    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) == 0)
    {
        readEnd.reset (ends[0]);
        writeEnd.reset (ends[1]);
    }
}

void StopSignal::signal()
{
    const char byte = 1;
    [[maybe_unused]] auto written = ::write (writeEnd.get(), &byte, 1);
}

bool StopSignal::isSignalled() const
{
    pollfd entry { readEnd.get(), POLLIN, 0 };
    return ::poll (&entry, 1, 0) > 0;
}

void StopSignal::drain()
{
    char buffer[64];

    while (::read (readEnd.get(), buffer, sizeof (buffer)) > 0)
    {
    }
}

bool makeAddress (const std::string& address, std::uint16_t port, sockaddr_in& result)
{
    result = {};
    result.sin_family = AF_INET;
    result.sin_port = htons (port);
    return ::inet_pton (AF_INET, address.c_str(), &result.sin_addr) == 1;
}

std::uint16_t boundPort (int fd)
{
    sockaddr_in address {};
    socklen_t length = sizeof (address);

    if (::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length) != 0)
        return 0;

    return ntohs (address.sin_port);
}

std::string peerAddress (int fd)
{
    sockaddr_in address {};
    socklen_t length = sizeof (address);
    char text[INET_ADDRSTRLEN] = {};

    if (::getpeername (fd, reinterpret_cast<sockaddr*> (&address), &length) != 0
        || ::inet_ntop (AF_INET, &address.sin_addr, text, sizeof (text)) == nullptr)
        return {};

    return text;
}

WaitResult waitFor (int fd, bool forWriting, const StopSignal& stop, std::chrono::milliseconds timeout)
{
    pollfd entries[2] = { { fd, (short) (forWriting ? POLLOUT : POLLIN), 0 }, { stop.fd(), POLLIN, 0 } };

    for (;;)
    {
        // On EINTR poll is called again with the full timeout, so an interrupted wait can last
        // longer than asked.
        const auto result = ::poll (entries, 2, (int) timeout.count());

        if (result < 0 && errno == EINTR)
            continue;

        if (result < 0)
            return WaitResult::failed;

        if (result == 0)
            return WaitResult::timedOut;

        // The stop entry is checked first, so when the socket and the signal are both ready the
        // result is stopped.
        if (entries[1].revents != 0)
            return WaitResult::stopped;

        return WaitResult::ready;
    }
}

bool sleepUnlessStopped (const StopSignal& stop, std::chrono::milliseconds duration)
{
    pollfd entry { stop.fd(), POLLIN, 0 };
    const auto end = std::chrono::steady_clock::now() + duration;

    for (;;)
    {
        // Rounded up: the sleep must never end early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds> (end - std::chrono::steady_clock::now());

        if (left.count() <= 0)
            return true;

        // A poll that times out or is interrupted loops back and recomputes what is left; for
        // example 0.3 ms left rounds up to a 1 ms poll, and the next pass returns true.
        if (::poll (&entry, 1, (int) left.count()) > 0)
            return false;
    }
}

std::uint16_t findFreeUdpPort()
{
    FileDescriptor socket (::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in address {};

    // The socket is closed on return, which releases the port; 0 means no port could be bound.
    if (! socket.isValid() || ! makeAddress ("0.0.0.0", 0, address)
        || ::bind (socket.get(), reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
        return 0;

    return boundPort (socket.get());
}
} // namespace TestSupport
