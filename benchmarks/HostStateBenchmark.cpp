// Figures for the host's state calls, which hosts make often (undo points,
// autosave) and on threads of their own: the time of one getStateInformation,
// median and maximum over 1000 calls, on the message thread and on a host's
// thread, with found units known (so every call makes the device settings
// file's text, which is written only when it differs from the last one written)
// and the unit's meter data changing the tree between calls.

#include "core/PluginProcessor.h"
#include "device/StateIdentifiers.h"
#include "support/TemporaryHome.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

using namespace StateIdentifiers;

namespace
{
constexpr int calls = 1000;

void printFigures (const char* where, std::vector<double> microseconds)
{
    std::sort (microseconds.begin(), microseconds.end());
    std::printf ("getStateInformation on %-20s median %8.1f us   max %9.1f us   (%d calls)\n",
                 where, microseconds[microseconds.size() / 2], microseconds.back(), (int) microseconds.size());
}

double timeOneSave (VRN::PluginProcessor& processor)
{
    juce::MemoryBlock block;
    const auto start = juce::Time::getHighResolutionTicks();
    processor.getStateInformation (block);
    return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1.0e6;
}
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const TestSupport::TemporaryHome home;
    VRN::PluginProcessor processor;
    auto& state = processor.apvts.state;

    auto list = state.getOrCreateChildWithName (DEVICE_IP_LIST, nullptr);
    for (int i = 0; i < 4; ++i)
    {
        juce::ValueTree unit (DEVICE_IP);
        unit.setProperty (DEVICE_IP, "10.0.0." + juce::String (i + 2), nullptr);
        unit.setProperty (SERIAL, "ZN0000000" + juce::String (i + 2), nullptr);
        list.appendChild (unit, nullptr);
    }
    state.setProperty (DEVICE_IP, "10.0.0.2", nullptr);

    std::vector<double> onMessageThread;
    for (int i = 0; i < calls; ++i)
    {
        state.setProperty (COMP, i % 40, nullptr);
        onMessageThread.push_back (timeOneSave (processor));
    }
    printFigures ("the message thread", onMessageThread);

    // A host's thread saves while the message thread goes on taking the unit's data.
    std::vector<double> onHostThread;
    std::atomic<bool> done { false };
    std::thread host ([&]
                      {
        for (int i = 0; i < calls; ++i)
            onHostThread.push_back (timeOneSave (processor));
        done = true; });

    for (int i = 0; ! done; ++i)
    {
        state.setProperty (COMP, i % 40, nullptr);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    host.join();
    printFigures ("a host's thread", onHostThread);
    return 0;
}
