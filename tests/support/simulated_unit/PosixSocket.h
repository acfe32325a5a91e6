#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include <netinet/in.h>

namespace TestSupport
{
// An owned file descriptor, closed when the object goes.
class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor (int fd) : descriptor (fd) {}
    ~FileDescriptor() { reset(); }

    FileDescriptor (FileDescriptor&& other) noexcept : descriptor (other.release()) {}
    FileDescriptor& operator= (FileDescriptor&& other) noexcept;
    FileDescriptor (const FileDescriptor&) = delete;
    FileDescriptor& operator= (const FileDescriptor&) = delete;

    int get() const { return descriptor; }
    bool isValid() const { return descriptor >= 0; }
    int release();
    void reset (int fd = -1);

private:
    int descriptor = -1;
};

// A pipe whose read end becomes readable once signal() has been called, and
// stays so: every poll that includes it wakes from then on.
class StopSignal
{
public:
    StopSignal();
    void signal();
    bool isSignalled() const;

    // Takes the signal back, for a pipe that is used as a repeated wake-up call.
    void drain();
    int fd() const { return readEnd.get(); }

private:
    FileDescriptor readEnd, writeEnd;
};

// Dotted IPv4 text and port to a socket address; false when the text is no address.
bool makeAddress (const std::string& address, std::uint16_t port, sockaddr_in& result);

// The port a bound socket got.
std::uint16_t boundPort (int fd);

// The dotted address of a connected socket's peer; empty when it has none.
std::string peerAddress (int fd);

enum class WaitResult { ready, timedOut, stopped, failed };

// Waits until fd is readable (or writable) or the stop signal fires.
WaitResult waitFor (int fd, bool forWriting, const StopSignal& stop, std::chrono::milliseconds timeout);

// Sleeps, cut short by the stop signal; false when stopped.
bool sleepUnlessStopped (const StopSignal& stop, std::chrono::milliseconds duration);

// A UDP port that nothing on this machine holds right now (bound on 0.0.0.0, then released).
std::uint16_t findFreeUdpPort();
} // namespace TestSupport
