// Figures of the front panel on a real display (run under Xvfb, in a network
// namespace, since each processor searches for units):
//
//   tests/net/isolated.sh xvfb-run -a -s -noreset sh -c
//       "tests/hosts/prepare-display.sh && build/release/vrn_editor_benchmark 2 20"
//
// Opens N editors of N processors in one process, each in a window of its own,
// and prints the time to the first painted frame, the resident memory, and the
// CPU use and the window repaints a second in four stretches: at rest with no
// unit (the processors search, the panels say so), with the needles fed as the
// unit's data does (30 readings a second on each meter) swinging over the
// scale, then held at one level with their last steps flickering, and
// connected with the readings still; first, a bare window of the panel's size
// (JUCE's own share of a window). With N = 0 one processor runs without an
// editor: the share of the processor itself (its timers and its search for a
// unit), to be taken off the figures.

#include "core/PluginProcessor.h"
#include "device/StateIdentifiers.h"
#include "editor/EditorSettings.h"
#include "editor/WrappedZNVEditor.h"
#include "support/TemporaryHome.h"

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

// JUCE's own step of its message loop (juce_events): dispatches one message,
// waiting for it when the queue is empty. Not in JUCE's headers.
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
double residentMegabytes()
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stod (line.substr (6)) / 1024.0;

    return 0.0;
}

double cpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + (double) usage.ru_stime.tv_sec
           + usage.ru_stime.tv_usec / 1e6;
}

// Runs the message loop for the given time the way a host's or the standalone
// program's loop runs: asleep until the next message. JUCE's
// runDispatchLoopUntil sleeps 1 ms whenever its queue is empty instead, a
// thousand wake-ups a second that would be counted as the editor's CPU.
void runLoopAsHostsDo (int milliseconds)
{
    // A one-shot wake-up at the end, so that the loop never sleeps past it.
    struct EndWake : juce::Timer
    {
        void timerCallback() override { stopTimer(); }
    } endWake;

    endWake.startTimer (milliseconds);
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::detail::dispatchNextMessageOnSystemQueue (false);
}

// The window around an editor: records when it is first painted and counts its
// repaints (every repaint of a part of the panel paints this window's area).
class PaintProbe : public juce::Component
{
public:
    explicit PaintProbe (juce::Component& content)
    {
        setOpaque (true);
        addAndMakeVisible (content);
        setSize (content.getWidth(), content.getHeight());
    }

    void paint (juce::Graphics&) override
    {
        if (firstPaintMs == 0.0)
            firstPaintMs = juce::Time::getMillisecondCounterHiRes();

        ++paints;
    }

    double firstPaintMs = 0.0;
    int paints = 0;
};

// Writes meter readings into a processor's tree as the unit's data does:
// swinging over the whole scale, or held at -1 dB give or take two of the
// unit's 800 steps a dB, as a steady signal's readings flicker (the needle's
// tip then moves less than a quarter of a pixel).
class MeterFeed : public juce::Timer
{
public:
    enum class Readings
    {
        swinging,
        hovering
    };

    MeterFeed (juce::ValueTree& s, Readings r) :
        state (s), readings (r) { startTimerHz (30); }

    void timerCallback() override
    {
        ++step;
        state.setProperty (StateIdentifiers::COMP, reading (2.3), nullptr);
        state.setProperty ("COMP_R", reading (3.1), nullptr);
    }

private:
    int reading (double periodSeconds) const
    {
        if (readings == Readings::hovering)
            return -800 + (step * 7) % 5 - 2;

        const auto swing = 0.5 + 0.5 * std::sin (step / 30.0 * 2.0 * juce::MathConstants<double>::pi / periodSeconds);
        return (int) std::lround (-16000.0 * swing);
    }

    juce::ValueTree& state;
    const Readings readings;
    int step = 0;
};
} // namespace

int main (int argc, char** argv)
{
    const auto editorCount = argc > 1 ? juce::jlimit (0, 8, std::atoi (argv[1])) : 1;
    const auto count = juce::jmax (1, editorCount);
    const auto seconds = argc > 2 ? juce::jlimit (1, 600, std::atoi (argv[2])) : 20;

    juce::ScopedJuceInitialiser_GUI gui;
    TestSupport::TemporaryHome home;
    auto settings = EditorSettings::defaultOptions();
    settings.folderName = home.folder().getChildFile ("editor-settings").getFullPathName();

    const auto memoryBefore = residentMegabytes();

    juce::OwnedArray<VRN::PluginProcessor> processors;
    juce::OwnedArray<WrappedZNVEditor> editors;
    juce::OwnedArray<PaintProbe> windows;
    juce::OwnedArray<MeterFeed> feeds;

    // CPU and window repaints over a stretch of the message loop running as a host's does.
    const auto stretch = [&windows] (const char* what, int stretchSeconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
        int paintsBefore = 0;

        for (auto* window : windows)
            paintsBefore += window->paints;

        const auto cpuBefore = cpuSeconds();
        const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
        runLoopAsHostsDo (stretchSeconds * 1000);
        const auto cpu = cpuSeconds() - cpuBefore;
        const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
        int paints = -paintsBefore;

        for (auto* window : windows)
            paints += window->paints;

        std::printf ("%-44s CPU %5.2f %% of one core, %6.1f window repaints a second (%.1f s)\n",
                     what, 100.0 * cpu / wall, paints / wall, wall);
    };

    // JUCE's own share: a window of the panel's size with nothing in it, and no processor.
    if (editorCount > 0)
    {
        juce::Component nothing;
        nothing.setSize (1600, 487);
        auto* window = windows.add (new PaintProbe (nothing));
        window->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window->setVisible (true);
        stretch ("a bare window, no processor:", 5);
        windows.clear();
    }

    for (int i = 0; i < count; ++i)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        auto* processor = processors.add (new VRN::PluginProcessor());

        if (editorCount == 0)
            continue;

        auto* editor = editors.add (new WrappedZNVEditor (*processor, settings));
        auto* window = windows.add (new PaintProbe (*editor));
        window->setTopLeftPosition (20 + 40 * i, 20 + 40 * i);
        window->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window->setVisible (true);

        while (window->firstPaintMs == 0.0 && juce::Time::getMillisecondCounterHiRes() - start < 10000.0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        std::printf ("editor %d: first painted frame %.0f ms after the processor was made\n", i + 1, window->firstPaintMs - start);
    }

    std::printf ("editors: %d\n", editorCount);
    stretch ("at rest, no unit:", seconds);

    for (auto* processor : processors)
    {
        auto& state = processor->apvts.state;
        state.setProperty (StateIdentifiers::DEVICE_FINDER_SEARCHING, false, nullptr);
        state.setProperty (StateIdentifiers::DEVICE_IP, "127.0.0.2", nullptr);
        state.setProperty (StateIdentifiers::CONNECTION, true, nullptr);
        state.setProperty (StateIdentifiers::UDP_CONNECTED, true, nullptr);
        feeds.add (new MeterFeed (state, MeterFeed::Readings::swinging));
    }

    stretch ("needles fed 30 readings a second:", seconds);
    std::printf ("resident memory: %.0f MB (%.0f MB before the first processor)\n", residentMegabytes(), memoryBefore);

    feeds.clear();

    for (auto* processor : processors)
        feeds.add (new MeterFeed (processor->apvts.state, MeterFeed::Readings::hovering));

    stretch ("needles held, last steps flickering:", seconds);

    feeds.clear();
    stretch ("connected, readings still:", 5);

    for (auto* window : windows)
        window->removeFromDesktop();

    windows.clear();
    editors.clear();
    processors.clear();
    return 0;
}
