#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace Platform
{
    // Results of probeTcpConnection.
    enum ProbeResult
    {
        probeConnected = 1,       // the address accepted the connection in time
        probeNoConnection = 0,    // refused, unreachable, not an address, or no answer in time
        probeSocketFailed = -1,   // the socket could not be made or made non-blocking
        probeBlockingFailed = -2  // the socket could not be made blocking again
    };

    // One TCP connect to a dotted IPv4 address, started non-blocking and waited
    // for up to timeoutMs. Nothing is sent. A refusal ends the wait at once, and
    // so does stop turning true (within about 20 ms), as no connection.
    int probeTcpConnection (const juce::String& dottedAddress, int port, int timeoutMs,
                            const std::atomic<bool>* stop = nullptr);

    // The TCP connection of one request (IPv4). Every wait ends within about
    // 20 ms once stop turns true, as a time-out would, so that the owner of a
    // request that waits on a silent address can be deleted at once. Closed when
    // the object goes.
    class TcpStream
    {
    public:
        explicit TcpStream (const std::atomic<bool>* stop = nullptr);
        ~TcpStream();

        // Connects to a dotted address or a host name; false when no connection
        // was made within timeoutMs.
        bool connect (const juce::String& host, int port, int timeoutMs);

        bool isConnected() const noexcept { return connected; }

        // Writes all of it; false when the connection took less.
        bool writeAll (const void* data, size_t size);

        // 1 when data (or the end) can be read, 0 after timeoutMs, -1 on failure.
        int waitUntilReadable (int timeoutMs);

        // What one receive gives: the bytes read, 0 at the end, -1 on failure.
        int read (void* buffer, size_t size);

    private:
        int handle = -1;
        bool connected = false;
        const std::atomic<bool>* stop;

        JUCE_DECLARE_NON_COPYABLE (TcpStream)
    };
} // namespace Platform
