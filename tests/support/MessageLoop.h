#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace TestSupport
{
// Runs the message loop until the condition holds or the time bound passes;
// returns whether the condition held.
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs = 5000);

// Runs the message loop for a fixed time, so that posted calls and timers get their turn.
void runMessageLoopFor (int milliseconds);

// Runs the message loop until every call posted before this one has run
// (posted calls run in order); returns whether they did within the time bound.
bool runCallsPostedSoFar (int timeoutMs = 5000);
} // namespace TestSupport
