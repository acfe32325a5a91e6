#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace VRN
{

// Receives the unit's data datagrams on DEVICE_PORT from DEVICE_IP only, and
// hands their knobs and meter texts to the state tree, with a heartbeat that
// says whether data is arriving. It starts and stops itself from the tree.
class UDPReceiver : public juce::Thread,
                    public juce::ValueTree::Listener
{
public:
    explicit UDPReceiver (juce::AudioProcessorValueTreeState& state);
    ~UDPReceiver() override;

    void run() override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    static constexpr int heartbeatTimeoutMs = 3000;

private:
    juce::HeapBlock<char> receiveBuffer;
    juce::AudioProcessorValueTreeState& apvts;
    juce::Value devicePortValue;

    // The socket of the current run. It is replaced only while the thread is
    // stopped, and it is woken or closed only under socketLock, so that the
    // message thread never works on a handle that the thread has closed.
    std::unique_ptr<juce::DatagramSocket> socket;
    juce::CriticalSection socketLock;
    std::atomic<bool> socketShutDown { false };

    juce::Value deviceIpValue;
    juce::String senderIp;
    std::atomic<bool> connected { false };
    std::atomic<int> boundPort { 0 };
    juce::Value knobsJsonValue;
    juce::Value compJsonValue;

    // The thread's copies of DEVICE_IP and DEVICE_PORT, refreshed by the message
    // thread at every change, so that the thread never reads the tree.
    juce::String acceptedIp;
    juce::CriticalSection acceptedIpLock;
    std::atomic<int> requestedPort { 0 };

    // The newest texts not yet stored. At most one call that stores them is
    // queued at a time, so a flood of datagrams cannot grow the message queue:
    // a message thread that falls behind gets the newest texts, not every one.
    juce::String pendingKnobs, pendingComp;
    bool storeQueued = false;
    juce::CriticalSection pendingLock;

    juce::WeakReference<UDPReceiver> weakThis;

    void setConnectionStatus (bool isConnected, const juce::String& reason);
    void postStatus (bool isConnected, const juce::String& reason);
    void reportStopped (const juce::String& reason);
    void processIncomingData (const juce::String& text);
    void storePendingTexts();

    void bindValues();
    void copyAddressForThread();
    void startReceiving (int port);
    void stopReceiving (int timeoutMs);
    void shutDownSocket();
    bool isAcceptedSender (const juce::String& address) const;

    JUCE_DECLARE_WEAK_REFERENCEABLE (UDPReceiver)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UDPReceiver)
};

} // namespace VRN
