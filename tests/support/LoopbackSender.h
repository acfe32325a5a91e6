#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace TestSupport
{
// Sends datagrams from one loopback address (127.0.0.2, 127.0.0.3, ...) to a
// port of 127.0.0.1, standing in for a unit or for a stranger on the network.
class LoopbackSender
{
public:
    explicit LoopbackSender (const juce::String& fromAddress);

    bool send (int toPort, const std::string& bytes);

    // A UDP port that was free a moment ago.
    static int findFreePort();

private:
    juce::DatagramSocket socket;
};
} // namespace TestSupport
