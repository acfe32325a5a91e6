#pragma once

#include <juce_events/juce_events.h>

namespace TestSupport
{
// A timer on the message thread that notes how late each of its calls comes.
class StallMeter : private juce::Timer
{
public:
    StallMeter() { startTimer (intervalMs); }
    ~StallMeter() override { stopTimer(); }

    double longestStallMs() const { return longest; }

    // When the longest stall ended, on the millisecond counter.
    double longestStallEndedAt() const { return longestAt; }

private:
    static constexpr int intervalMs = 10;
    double last = juce::Time::getMillisecondCounterHiRes();
    double longest = 0.0, longestAt = 0.0;

    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();

        if (now - last - intervalMs > longest)
        {
            longest = now - last - intervalMs;
            longestAt = now;
        }

        last = now;
    }
};
} // namespace TestSupport
