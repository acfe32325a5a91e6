// The message thread while the user switches to a unit that does not answer
// (switched off: its packets vanish, nothing refuses), in the test network of
// tests/net/testnet.sh: an address typed into the panel, first with the unit
// in use still there to go back to, then with that unit gone as well. Prints
// the longest stall of the message thread (a 10 ms timer measuring its own
// lateness) and when the panel had the outcome.
//
// Then a host's restore, on the message thread, while the unit in use is
// switched off: how long setStateInformation takes.
//
// Run it inside the test network under Xvfb, as root (scripts/benchmarks.sh does):
//   tests/net/testnet.sh run -- xvfb-run -a -s -noreset sh -c
//       "tests/hosts/prepare-display.sh && build/<folder>/vrn_connect_stall_benchmark"

#include "core/PluginProcessor.h"
#include "device/StateIdentifiers.h"
#include "editor/EditorSettings.h"
#include "editor/WrappedZNVEditor.h"
#include "support/MessageLoop.h"
#include "support/NetUnit.h"
#include "support/ProcessorHelpers.h"
#include "support/StallMeter.h"
#include "support/TemporaryHome.h"
#include "support/TestNetwork.h"
#include "support/ZNVEditorInspector.h"

#include <cstdio>

using namespace StateIdentifiers;
using namespace TestSupport;

namespace
{
constexpr std::uint16_t httpPort = 8080;

void switchToSilentAddress (const char* what, bool unitInUseGone, const juce::PropertiesFile::Options& settings)
{
    NetUnit unit (TestNetwork::a1, "ZNA0000001", httpPort, NetUnit::Data::sent);
    VRN::PluginProcessor processor;
    auto& state = processor.apvts.state;

    if (! runMessageLoopUntil ([&]
                               { return (bool) state[CONNECTION] && state[DEVICE_IP].toString() == TestNetwork::a1.address; },
                               30000))
    {
        std::printf ("  %-52s the unit in use never connected\n", what);
        return;
    }

    WrappedZNVEditor editor (processor, settings);
    ZNVEditorInspector panel (editor.getPanel());

    // The processor's own reaction to the unit going is not the panel's: it
    // is given a while first, and its stall told apart.
    if (unitInUseGone)
    {
        StallMeter meter;
        TestNetwork::setUnitLinkUp (TestNetwork::a1, false);
        runMessageLoopFor (8000);
        std::printf ("  (the unit in use switched off: longest stall %.1f ms in the 8 s after, before the address is typed)\n",
                     meter.longestStallMs());
    }

    StallMeter meter;
    runMessageLoopFor (200);
    const auto start = juce::Time::getMillisecondCounterHiRes();

    editor.getPanel().applyManualIp (TestNetwork::silentAddress);
    runMessageLoopUntil ([&]
                         { return ! panel.connecting(); },
                         30000);

    std::printf ("  %-52s outcome after %6.0f ms, longest message-thread stall %5.1f ms\n",
                 what, juce::Time::getMillisecondCounterHiRes() - start, meter.longestStallMs());

    TestNetwork::setUnitLinkUp (TestNetwork::a1, true);
}

// A host restores its project on its message thread (a project loaded, an
// undo) while the unit in use has just been switched off.
void restoreWithTheUnitSwitchedOff()
{
    NetUnit unit (TestNetwork::a1, "ZNA0000001", httpPort, NetUnit::Data::sent);
    VRN::PluginProcessor processor;
    auto& state = processor.apvts.state;

    if (! runMessageLoopUntil ([&]
                               { return (bool) state[CONNECTION] && processor.currentIp == TestNetwork::a1.address; },
                               30000))
    {
        std::printf ("  the unit in use never connected\n");
        return;
    }

    TestNetwork::setUnitLinkUp (TestNetwork::a1, false);
    const auto block = hostStateWith ({}, { { "0", 42.0 } });
    double longestMs = 0.0, totalMs = 0.0;
    constexpr int restores = 5;

    for (int i = 0; i < restores; ++i)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        processor.setStateInformation (block.getData(), (int) block.getSize());
        const auto tookMs = juce::Time::getMillisecondCounterHiRes() - start;
        longestMs = juce::jmax (longestMs, tookMs);
        totalMs += tookMs;
        runMessageLoopFor (100);
    }

    std::printf ("  %d restores with the unit in use switched off: mean %.2f ms, longest %.2f ms in setStateInformation\n",
                 restores, totalMs / restores, longestMs);
    TestNetwork::setUnitLinkUp (TestNetwork::a1, true);
}
} // namespace

int main()
{
    if (const auto exitCode = TestNetwork::enterHostForBenchmark ("connect stall benchmark"))
        return *exitCode;

    juce::ScopedJuceInitialiser_GUI juce;
    TemporaryHome home;
    HttpPortEnvironment portEnvironment { httpPort };
    auto settings = EditorSettings::defaultOptions();
    settings.folderName = home.folder().getChildFile ("editor-settings").getFullPathName();

    std::printf ("typing the address of a unit that does not answer (%s):\n", TestNetwork::silentAddress);
    switchToSilentAddress ("the unit in use answers, and is taken back:", false, settings);
    switchToSilentAddress ("the unit in use is gone as well:", true, settings);

    std::printf ("a host's restore on its message thread:\n");
    restoreWithTheUnitSwitchedOff();
    return 0;
}
