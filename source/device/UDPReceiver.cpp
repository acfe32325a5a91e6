#include "UDPReceiver.h"

#include "../platform/SocketWake.h"
#include "DatagramText.h"
#include "StateIdentifiers.h"

namespace VRN
{
using namespace StateIdentifiers;

namespace
{
    constexpr int receiveBufferSize = 65536;
    constexpr int restartTimeoutMs = 1000;
    constexpr int destructionTimeoutMs = 5000;

    // The reasons of a stop or a switch asked for by the tree.
    const char* const stoppedReason = "Stopped";
    const char* const waitingReason = "Waiting for data";
} // namespace

UDPReceiver::UDPReceiver (juce::AudioProcessorValueTreeState& state)
    : juce::Thread ("UDP Receiver Thread")
    , apvts (state)
{
    bindValues();
    apvts.state.setProperty (MANUAL_OVERRIDE, false, nullptr);
    copyAddressForThread();
    apvts.state.addListener (this);

    // Made here, on the message thread, so that the receiver's thread only ever copies it.
    weakThis = this;
}

UDPReceiver::~UDPReceiver()
{
    apvts.state.removeListener (this);

    // Asked to exit first, so that the run ends without posting anything; the
    // socket is then shut down so that a thread waiting on it returns at once
    // instead of after its next wait interval.
    signalThreadShouldExit();
    shutDownSocket();
    stopThread (destructionTimeoutMs);

    masterReference.clear();
}

//==============================================================================
void UDPReceiver::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property != DEVICE_PORT && property != DEVICE_IP)
        return;

    juce::String previousAddress;

    {
        const juce::ScopedLock lock (acceptedIpLock);
        previousAddress = acceptedIp;
    }

    copyAddressForThread();

    const auto address = deviceIpValue.toString();
    const auto port = (int) devicePortValue.getValue();

    if (address.isNotEmpty() && port > 0)
    {
        if (! isThreadRunning())
        {
            startReceiving (port);
        }
        else if (port != boundPort.load())
        {
            stopReceiving (restartTimeoutMs);
            reportStopped (waitingReason);
            startReceiving (port);
        }
        else if (address != previousAddress)
        {
            // Same port: the thread takes the new unit's datagrams from the next one
            // on, and the first of them reports it as a new connection.
            reportStopped (waitingReason);
        }
    }
    else if (isThreadRunning())
    {
        stopReceiving (restartTimeoutMs);
        reportStopped (stoppedReason);
    }
}

void UDPReceiver::reportStopped (const juce::String& reason)
{
    // The tree's own stop or switch: the data it heard came from a unit that is
    // no longer listened to, so the tree must not go on saying "Receiving data".
    if (connected.exchange (false))
        postStatus (false, reason);
}

void UDPReceiver::valueTreeRedirected (juce::ValueTree&)
{
    bindValues();
    copyAddressForThread();
}

void UDPReceiver::bindValues()
{
    auto& state = apvts.state;
    deviceIpValue.referTo (state.getPropertyAsValue (DEVICE_IP, nullptr));
    devicePortValue.referTo (state.getPropertyAsValue (DEVICE_PORT, nullptr));
    knobsJsonValue.referTo (state.getPropertyAsValue (UDP_JSON_DATA_KNOBS, nullptr));
    compJsonValue.referTo (state.getPropertyAsValue (UDP_JSON_DATA_COMP, nullptr));
}

void UDPReceiver::copyAddressForThread()
{
    {
        const juce::ScopedLock lock (acceptedIpLock);
        acceptedIp = deviceIpValue.toString();
    }

    requestedPort = (int) devicePortValue.getValue();
}

bool UDPReceiver::isAcceptedSender (const juce::String& address) const
{
    const juce::ScopedLock lock (acceptedIpLock);
    return address == acceptedIp;
}

//==============================================================================
void UDPReceiver::startReceiving (int port)
{
    {
        const juce::ScopedLock lock (socketLock);

        if (socket != nullptr)
            socket->shutdown();

        // Made before the thread runs, so that a stop request always finds the
        // socket the thread waits on.
        socket = std::make_unique<juce::DatagramSocket> (false);
        socketShutDown = false;
    }

    // The port this run binds; the next change of DEVICE_PORT is compared with it,
    // also while the thread has not bound yet.
    boundPort = port;
    startThread();
}

void UDPReceiver::stopReceiving (int timeoutMs)
{
    // Shut down first: without it the thread notices the stop request only
    // after its current wait on the socket.
    shutDownSocket();
    stopThread (timeoutMs);
}

void UDPReceiver::shutDownSocket()
{
    const juce::ScopedLock lock (socketLock);

    if (socket != nullptr)
    {
        socketShutDown = true;
        Platform::wakeSocketWaiters (socket->getRawSocketHandle());
    }
}

//==============================================================================
void UDPReceiver::run()
{
    juce::DatagramSocket* activeSocket = nullptr;

    {
        const juce::ScopedLock lock (socketLock);
        activeSocket = socket.get();
    }

    if (activeSocket == nullptr)
        return;

    auto closeSocket = [this]
    {
        const juce::ScopedLock lock (socketLock);
        socket->shutdown();
    };

    wait (10);

    if (requestedPort.load() <= 0)
    {
        closeSocket();
        setConnectionStatus (false, "Invalid IP or Port");
        return;
    }

    const auto port = requestedPort.load();

    if (port > 0 && activeSocket->bindToPort (port))
    {
        boundPort = port;
        auto lastDataMs = juce::Time::getMillisecondCounter();
        receiveBuffer.calloc ((size_t) receiveBufferSize);

        while (! threadShouldExit())
        {
            if (socketShutDown.load())
                break;

            // Sleeps until data comes or the heartbeat falls due: a stop shuts the
            // socket down, which ends the wait at once, so nothing else needs a wake-up.
            const auto sinceData = (int) (juce::Time::getMillisecondCounter() - lastDataMs);
            const auto waitMs = connected.load() ? juce::jlimit (1, heartbeatTimeoutMs, heartbeatTimeoutMs + 1 - sinceData)
                                                 : heartbeatTimeoutMs;
            const auto ready = activeSocket->waitUntilReady (true, waitMs);

            if (ready < 0)
                break;

            if (ready > 0)
            {
                int senderPort = 0;
                const auto bytesRead = activeSocket->read (receiveBuffer.get(), receiveBufferSize - 1, false, senderIp, senderPort);

                if (bytesRead >= 1 && isAcceptedSender (senderIp) && ! threadShouldExit())
                {
                    receiveBuffer[bytesRead] = 0;
                    processIncomingData (DatagramText::fromBytes (receiveBuffer.get(), (size_t) bytesRead));
                    lastDataMs = juce::Time::getMillisecondCounter();
                    setConnectionStatus (true, "Receiving data");
                }
            }

            if (juce::Time::getMillisecondCounter() - lastDataMs > (juce::uint32) heartbeatTimeoutMs && connected.load())
                setConnectionStatus (false, "Heartbeat timeout");
        }
    }

    setConnectionStatus (false, "Thread was exited");
    closeSocket();
}

void UDPReceiver::setConnectionStatus (bool isConnected, const juce::String& reason)
{
    // A stop or restart asked for by the tree is reported by the message thread
    // once the thread has ended (reportStopped); destruction reports nothing.
    if (threadShouldExit() || socketShutDown.load())
        return;

    if (connected.exchange (isConnected) == isConnected)
        return;

    postStatus (isConnected, reason);
}

void UDPReceiver::postStatus (bool isConnected, const juce::String& reason)
{
    auto post = [weak = weakThis, isConnected, reason]
    {
        if (auto* receiver = weak.get())
        {
            auto& state = receiver->apvts.state;
            state.setProperty (UDP_CONNECTED, isConnected, nullptr);
            state.setProperty (UDP_CONNECTION_REASON, reason, nullptr);
        }
    };

    juce::MessageManager::callAsync (std::move (post));
}

void UDPReceiver::processIncomingData (const juce::String& text)
{
    auto parts = DatagramText::split (text);

    if (! parts.has_value())
        return;

    {
        const juce::ScopedLock lock (pendingLock);
        pendingKnobs = std::move (parts->knobs);
        pendingComp = std::move (parts->comp);

        if (storeQueued)
            return;

        storeQueued = true;
    }

    // Posted after the lock is let go: the message thread wakes at once and
    // takes the lock to store, and would otherwise sleep again until this
    // thread lets go of it.
    auto store = [weak = weakThis]
    {
        if (auto* receiver = weak.get())
            receiver->storePendingTexts();
    };

    juce::MessageManager::callAsync (std::move (store));
}

void UDPReceiver::storePendingTexts()
{
    juce::String knobs, comp;

    {
        const juce::ScopedLock lock (pendingLock);
        knobs = std::move (pendingKnobs);
        comp = std::move (pendingComp);
        storeQueued = false;
    }

    // Each store raises a change only when the text differs from the last one.
    knobsJsonValue = knobs;
    compJsonValue = comp;
}

} // namespace VRN
