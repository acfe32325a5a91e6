/*
 * Binds one UDP socket to the given loopback address on a port the system picks.
 */
#include "LoopbackSender.h"

namespace TestSupport
{
LoopbackSender::LoopbackSender (const juce::String& fromAddress)
{
    socket.bindToPort (0, fromAddress);
}

bool LoopbackSender::send (int toPort, const std::string& bytes)
{
    // True only when all bytes were written.
    return socket.write ("127.0.0.1", toPort, bytes.data(), (int) bytes.size()) == (int) bytes.size();
}

int LoopbackSender::findFreePort()
{
    juce::DatagramSocket probe;
    probe.bindToPort (0);
    return probe.getBoundPort();
}
} // namespace TestSupport
