#include "KnobBatchProcessor.h"

#include "HttpGetRequest.h"

#include <charconv>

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
KnobBatchProcessor::KnobBatchProcessor()
{
    startTimer (tickIntervalMs);
}

KnobBatchProcessor::~KnobBatchProcessor()
{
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

    const juce::ScopedLock lock (pendingLock);
    pendingKnobs.set (parameterId, text);
    targetHost = host;
    targetPort = port;
}

void KnobBatchProcessor::timerCallback()
{
    if (requestInFlight->load())
        return;

    juce::String host, path ("/knob?");
    int port = 0;

    {
        const juce::ScopedLock lock (pendingLock);

        if (pendingKnobs.size() == 0)
            return;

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

    // Values queued while no unit is known have nowhere to go.
    if (host.isEmpty())
        return;

    requestInFlight->store (true);
    requestPool.addJob (new KnobRequestJob (host, port, path, requestInFlight), true);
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
