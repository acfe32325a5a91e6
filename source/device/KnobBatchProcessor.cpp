#include "KnobBatchProcessor.h"

#include "HttpGetRequest.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <thread>

namespace
{
constexpr int tickIntervalMs = 5;
constexpr int connectTimeoutMs = 300;
constexpr int answerWaitMs = 300;
constexpr int destructionWaitMs = 100;
} // namespace

//==============================================================================
class KnobBatchProcessor::KnobRequestJob : public juce::ThreadPoolJob
{
public:
    KnobRequestJob (juce::String hostToUse, int portToUse, juce::String pathToSend,
                    std::shared_ptr<std::atomic<bool>> inFlight)
        : juce::ThreadPoolJob ("Knob Request"),
          host (std::move (hostToUse)), port (portToUse), path (std::move (pathToSend)),
          requestInFlight (std::move (inFlight))
    {
    }

    JobStatus runJob() override
    {
        sendKnobRequest (host, port, path, [this] { return shouldExit(); });
        requestInFlight->store (false);
        return jobHasFinished;
    }

private:
    const juce::String host;
    const int port;
    const juce::String path;
    const std::shared_ptr<std::atomic<bool>> requestInFlight;
};

//==============================================================================
class KnobBatchProcessor::Waker : public juce::Thread
{
public:
    explicit Waker (KnobBatchProcessor& ownerToWake) : juce::Thread ("Knob Sender Wake"), owner (ownerToWake) {}

    void run() override
    {
        for (;;)
        {
            owner.wakeSignal.wait();

            if (threadShouldExit())
                return;

            owner.wakeRaised = false;

            // A first value soon after a request waits out the rest of the tick
            // interval here: the message thread's timers keep whole milliseconds
            // and fire early or several milliseconds late.
            if (const auto due = owner.tickDueMs.exchange (0.0); due > 0.0)
                sleepUntil (due);

            if (threadShouldExit())
                return;

            owner.triggerAsyncUpdate();
        }
    }

private:
    KnobBatchProcessor& owner;

    static void sleepUntil (double millisecondCounter)
    {
        const auto wait = millisecondCounter - juce::Time::getMillisecondCounterHiRes();

        if (wait > 0.0)
            std::this_thread::sleep_for (std::chrono::duration<double, std::milli> (wait));
    }
};

//==============================================================================
KnobBatchProcessor::KnobBatchProcessor()
{
    for (auto& slot : knobSlots)
        slot.store (0);

    waker = std::make_unique<Waker> (*this);
    waker->startThread();
}

KnobBatchProcessor::~KnobBatchProcessor()
{
    waker->signalThreadShouldExit();
    wakeSignal.raise();
    waker->stopThread (-1);

    cancelPendingUpdate();
    stopTimer();
    requestPool.removeAllJobs (true, destructionWaitMs);
}

juce::String KnobBatchProcessor::valueText (float deviceValue)
{
    // to_chars, unlike printf, ignores the host's locale, whose decimal comma the unit would not read.
    char text[32] = {};
    const auto result = std::to_chars (text, text + sizeof (text) - 1, (double) deviceValue, std::chars_format::general, 6);
    return juce::String (text, (size_t) (result.ptr - text));
}

void KnobBatchProcessor::queueKnob (const juce::String& parameterId, float deviceValue, const juce::String& host, int port)
{
    const auto text = valueText (deviceValue);

    {
        const juce::ScopedLock lock (pendingLock);
        pendingKnobs.set (parameterId, text);
        targetHost = host;
        targetPort = port;
    }

    wake();
}

void KnobBatchProcessor::queueKnobValue (int knobId, float deviceValue) noexcept
{
    if (knobId < 0 || knobId >= numKnobIds)
        return;

    std::uint32_t bits = 0;
    std::memcpy (&bits, &deviceValue, sizeof (bits));
    knobSlots[(size_t) knobId].store (slotFull | bits);
    slotsPending.store (true);
    wake();
}

void KnobBatchProcessor::setTargetSource (std::function<Target()> source)
{
    targetSource = std::move (source);
}

void KnobBatchProcessor::wake() noexcept
{
    // A running tick collects the value; it looks at the pending values again
    // after it has cleared this flag, so a value is never left behind.
    if (ticking.load())
        return;

    if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        messageManager != nullptr && messageManager->isThisTheMessageThread())
    {
        triggerAsyncUpdate();
        return;
    }

    if (! wakeRaised.exchange (true))
        wakeSignal.raise();
}

void KnobBatchProcessor::handleAsyncUpdate()
{
    if (isTimerRunning())
        return;

    // At most one request per tick interval, as when the tick ran all the time.
    if (juce::Time::getMillisecondCounterHiRes() - lastRequestMs < tickIntervalMs)
    {
        ticking = true;
        tickDueMs = lastRequestMs + tickIntervalMs;
        wakeSignal.raise();
        return;
    }

    tick();
}

void KnobBatchProcessor::timerCallback()
{
    tick();
}

void KnobBatchProcessor::collectSlots()
{
    if (! slotsPending.exchange (false))
        return;

    const auto target = targetSource != nullptr ? targetSource() : Target {};
    const juce::ScopedLock lock (pendingLock);
    bool any = false;

    for (int id = 0; id < numKnobIds; ++id)
    {
        if (const auto slot = knobSlots[(size_t) id].exchange (0); slot != 0)
        {
            const auto bits = (std::uint32_t) (slot & 0xffffffffu);
            float value = 0.0f;
            std::memcpy (&value, &bits, sizeof (value));
            pendingKnobs.set (juce::String (id), valueText (value));
            any = true;
        }
    }

    if (any)
    {
        targetHost = target.host;
        targetPort = target.port;
    }
}

bool KnobBatchProcessor::hasPendingValues()
{
    if (slotsPending.load())
        return true;

    const juce::ScopedLock lock (pendingLock);
    return pendingKnobs.size() > 0;
}

void KnobBatchProcessor::tick()
{
    collectSlots();

    if (! requestInFlight->load())
    {
        juce::String host, path ("/knob?");
        int port = 0;
        bool any = false;

        {
            const juce::ScopedLock lock (pendingLock);

            if (pendingKnobs.size() > 0)
            {
                any = true;
                host = targetHost;
                port = targetPort;

                bool first = true;

                for (juce::HashMap<juce::String, juce::String>::Iterator entry (pendingKnobs); entry.next();)
                {
                    if (! first)
                        path << "/";

                    path << entry.getKey() << "/" << entry.getValue();
                    first = false;
                }

                pendingKnobs.clear();
            }
        }

        // Values queued while no unit is known have nowhere to go.
        if (any && host.isNotEmpty())
        {
            requestInFlight->store (true);
            lastRequestMs = juce::Time::getMillisecondCounterHiRes();
            requestPool.addJob (new KnobRequestJob (host, port, path, requestInFlight), true);
        }
    }

    // Cleared before the last look, so that a value queued meanwhile either
    // sees the flag down and wakes the sender, or is seen here.
    ticking = false;

    if (hasPendingValues())
    {
        ticking = true;

        if (! isTimerRunning() || getTimerInterval() != tickIntervalMs)
            startTimer (tickIntervalMs);
    }
    else
    {
        stopTimer();
    }
}

void KnobBatchProcessor::sendKnobRequest (const juce::String& host, int port, const juce::String& path,
                                          const std::function<bool()>& shouldStop)
{
    juce::StreamingSocket socket;

    // The short bounds keep a missing or slow unit from holding up the next batch for long.
    if (socket.connect (host, port, connectTimeoutMs))
    {
        const auto request = makeHttpGetRequest (path, host);
        const auto bytes = request.toRawUTF8();

        if (socket.write (bytes, (int) request.getNumBytesAsUTF8()) >= 0)
        {
            // The answer is not needed; it is read so that the unit can close cleanly.
            char scratch[1024];

            while (socket.isConnected() && ! shouldStop()
                   && socket.waitUntilReady (true, answerWaitMs) == 1
                   && socket.read (scratch, (int) sizeof (scratch), false) > 0)
            {
            }
        }
    }

    socket.close();
}
