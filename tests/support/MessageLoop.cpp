/*
 * Drives the JUCE message loop in 2 ms slices until a condition holds or a time bound passes; the
 * other helpers build on runMessageLoopUntil.
 */
#include "MessageLoop.h"

#include <atomic>
#include <memory>

namespace TestSupport
{
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        // Checks once more at the deadline, so a condition reached in the last slice still counts.
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    return true;
}

void runMessageLoopFor (int milliseconds)
{
    runMessageLoopUntil ([]
                         { return false; },
                         milliseconds);
}

bool runCallsPostedSoFar (int timeoutMs)
{
    // The flag is shared, so the posted call still owns it if it runs after this function returns
    // on timeout.
    auto reached = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([reached]
                                     { *reached = true; });
    return runMessageLoopUntil ([&]
                                { return reached->load(); },
                                timeoutMs);
}
} // namespace TestSupport
