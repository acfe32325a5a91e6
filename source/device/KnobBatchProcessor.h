#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace VRN
{
class PluginProcessor;
}

// Carries knob values to the unit. Values collect per knob id, a newer one
// replacing the older; every 5 ms on the message thread all pending values leave
// as one "/knob?" GET request on the sender's own worker thread. One request at
// most is under way, so a fast knob turn makes as many requests as the unit can
// answer, and never a backlog.
class KnobBatchProcessor : private juce::Timer
{
public:
    KnobBatchProcessor();
    ~KnobBatchProcessor() override;

    // Queues a value, already on the unit's scale, for the unit at host:port; the
    // whole pending batch goes to the host and port of the last call. Any thread.
    void queueKnob (const juce::String& parameterId, float deviceValue, const juce::String& host, int port);

    // The text a value is sent as: general notation with six significant digits
    // ("127", "127.5", "12.3457", "1e+06").
    static juce::String valueText (float deviceValue);

private:
    // The processor's full resend writes the pending batch itself, under pendingLock.
    friend class VRN::PluginProcessor;

    juce::CriticalSection pendingLock;
    juce::HashMap<juce::String, juce::String> pendingKnobs;
    juce::ThreadPool requestPool { 1 };
    juce::String targetHost;
    int targetPort = 80;

    // Shared with the request job, which may outlive the sender by a little at
    // destruction and must then find the flag still there.
    std::shared_ptr<std::atomic<bool>> requestInFlight = std::make_shared<std::atomic<bool>> (false);

    void timerCallback() override;

    class KnobRequestJob;
    static void sendKnobRequest (const juce::String& host, int port, const juce::String& path,
                                 const std::function<bool()>& shouldStop);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobBatchProcessor)
};
