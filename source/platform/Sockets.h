#pragma once

#include <juce_core/juce_core.h>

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
    // for up to timeoutMs. Nothing is sent. A refusal ends the wait at once.
    int probeTcpConnection (const juce::String& dottedAddress, int port, int timeoutMs);
} // namespace Platform
