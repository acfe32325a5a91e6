#pragma once

#include "../platform/WakeSignal.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

// Carries knob values to the unit. Values collect per knob id, a newer one
// replacing the older; every 5 ms on the message thread all pending values leave
// as one "/knob?" GET request on the sender's own worker thread. One request at
// most is under way, so a fast knob turn makes as many requests as the unit can
// answer, and never a backlog. The 5 ms tick runs only while values wait: the
// first value after a rest leaves at the message thread's next turn.
class KnobBatchProcessor : private juce::Timer,
                           private juce::AsyncUpdater
{
public:
    static constexpr int numKnobIds = 23; // the unit's knob ids 0 to 22

    struct Target
    {
        juce::String host;
        int port = 80;
    };

    KnobBatchProcessor();
    ~KnobBatchProcessor() override;

    // Queues a value, already on the unit's scale, for the unit at host:port; the
    // whole pending batch goes to the host and port of the last call. Any thread
    // but the audio thread (it locks and allocates).
    void queueKnob (const juce::String& parameterId, float deviceValue, const juce::String& host, int port);

    // Queues a value, already on the unit's scale, for knob id 0 to 22 (others are
    // ignored), to go to the unit that the target source names when the tick
    // collects it. Wait-free and free of allocation: the audio thread may call it.
    void queueKnobValue (int knobId, float deviceValue) noexcept;

    // Where values of queueKnobValue go; asked on the message thread.
    void setTargetSource (std::function<Target()> source);

    // True while the 5 ms tick runs, that is while values wait to be sent.
    bool isTicking() const noexcept { return ticking.load(); }

    // The text a value is sent as: general notation with six significant digits
    // ("127", "127.5", "12.3457", "1e+06").
    static juce::String valueText (float deviceValue);

private:
    juce::CriticalSection pendingLock;
    juce::HashMap<juce::String, juce::String> pendingKnobs;
    juce::ThreadPool requestPool { 1 };
    juce::String targetHost;
    int targetPort = 80;

    // Shared with the request job, which may outlive the sender by a little at
    // destruction and must then find the flag still there.
    std::shared_ptr<std::atomic<bool>> requestInFlight = std::make_shared<std::atomic<bool>> (false);

    // One slot per knob id, written by any thread without a lock: 0 when empty,
    // else slotFull with the float's bits in the low half.
    static constexpr std::uint64_t slotFull = std::uint64_t { 1 } << 32;
    std::array<std::atomic<std::uint64_t>, numKnobIds> knobSlots;
    std::atomic<bool> slotsPending { false };
    std::function<Target()> targetSource;

    std::atomic<bool> ticking { false };
    double lastRequestMs = -1.0e9; // message thread only

    // Threads other than the message thread cannot start the timer without
    // locking, so they raise a signal that a small thread turns into an async
    // update; it sleeps while nobody raises it.
    Platform::WakeSignal wakeSignal;
    std::atomic<bool> wakeRaised { false };
    std::atomic<double> tickDueMs { 0.0 }; // when the waker should wake the message thread; 0 for at once
    class Waker;
    std::unique_ptr<Waker> waker;

    void timerCallback() override;
    void handleAsyncUpdate() override;
    void tick();
    void collectSlots();
    bool hasPendingValues();
    void wake() noexcept;

    class KnobRequestJob;
    static void sendKnobRequest (const juce::String& host, int port, const juce::String& path,
                                 const std::function<bool()>& shouldStop);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobBatchProcessor)
};
